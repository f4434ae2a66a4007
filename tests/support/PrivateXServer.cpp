// Xvfb started with -displayfd (it writes the display number it took to a
// pipe), a connection tried until it is taken, and ended with SIGTERM.
#include "PrivateXServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace brisomel_test {

namespace {

bool connects(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect reports failure through an error state on the object, so a non-null pointer
    // proves nothing; even a failed connection has to be disconnected to free it.
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The write end stays open across exec under the same number, so its text form is enough.
        // Without -noreset the server would reset when its last client left, dropping what
        // setResources() stored.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec fails; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // While the parent held its own write end, a child that died would never show as end of file
    // below.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The number, then a newline, once the server listens.
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // The 200 ms wait lets the loop recheck its 20 second deadline.
        if (poll(&p, 1, 200) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // ready_ stays false, but pid_ is kept so that the destructor still reaps the child.
    if (number.empty()) return;
    display_ = ":" + number;
    for (int attempt = 0; attempt < 50 && !ready_; ++attempt) {
        ready_ = connects(display_);
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Up to 100 waits of 50 ms, about 5 seconds, before SIGKILL; waitpid also keeps a zombie from
    // remaining.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

bool PrivateXServer::setResources(const std::string& text) {
    if (!ready_) return false;
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_void_cookie_t cookie =
        text.empty() ? xcb_delete_property_checked(c, root, XCB_ATOM_RESOURCE_MANAGER)
                     : xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER,
                                                   XCB_ATOM_STRING, 8, static_cast<uint32_t>(text.size()), text.data());
    // Waits for the server's answer, so on success the property is in place before an editor
    // starts.
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Tells a variable set to empty from an unset one; the value is copied because setenv may
        // invalidate getenv's pointer.
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace brisomel_test
