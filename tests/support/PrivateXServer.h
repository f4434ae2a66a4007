// An X server of a test's own (Xvfb), for what must not reach the shared
// display of the test run: a screen larger than that one, or server
// resources such as Xft.dpi that would change how every other test's editor
// opens.  And environment variables set for a scope.
#pragma once

#include <string>

namespace brisomel_test {

class PrivateXServer {
public:
    // Starts Xvfb with one screen of the size, on a display it finds free.
    PrivateXServer(int width = 1280, int height = 1024);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // True once the server takes connections.
    bool ok() const { return ready_; }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // The server's resources as xrdb sets them (the RESOURCE_MANAGER property
    // of the first screen's root window); empty text removes them.
    bool setResources(const std::string& text);

private:
    int pid_ = -1;
    bool ready_ = false;
    std::string display_;
};

// Sets an environment variable (null: unsets it) until the scope ends, then
// puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace brisomel_test
