// Holds the single writer of a Xapian index folder until a line (or the end)
// arrives on standard input: another process updating the index meanwhile,
// for as long as the test needs it.
#include <xapian.h>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: fulltextwriterholder <index folder>\n";
        return 2;
    }
    try {
        Xapian::WritableDatabase database(argv[1], Xapian::DB_OPEN);
        std::cout << "held" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    } catch (const Xapian::Error &error) {
        std::cerr << error.get_description() << '\n';
        return 1;
    }
    return 0;
}
