// Stands in for an external tool (yt-dlp, Deno, Tor) in tests: an executable of
// this machine that answers "--version" with the lines it was built with, so a
// test can lay out runtimes of several versions from real programs.

#include "toolfixtureoutput.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(TOOL_FIXTURE_OUTPUT, stdout);
        return 0;
    }
    std::fputs("tool fixture: only --version is known\n", stderr);
    return 2;
}
