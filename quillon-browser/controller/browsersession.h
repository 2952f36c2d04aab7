#pragma once

struct BrowserHandOver;

// The session after the start-up, as main runs it: the request interceptor on
// the default web profile (and the application HAR when asked), the start-up
// record saying whether it is configured, the controller with its container
// window, the event loop, where SIGTERM and SIGINT end the session as the
// investigator's Stop does, then the interceptor detached and the controller
// destroyed. Returns the process's exit code; throws what the
// controller's construction and start throw. Main thread only.
int runBrowserSession(BrowserHandOver &handOver);
