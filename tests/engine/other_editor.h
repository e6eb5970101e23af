// A second editor for the lock tests: a child process that takes the lock of
// a document, says so through a pipe and holds it until killed (at the
// latest when the test ends, however it ends).
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/doclock.h"

namespace tavix::testing {

class OtherEditor {
public:
    explicit OtherEditor(const std::string& document) {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            DocumentLock lock(document);
            const char held = lock.Held() ? 'y' : 'n';
            if (write(fds[1], &held, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(fds[1]);
        char held = 0;
        EXPECT_EQ(read(fds[0], &held, 1), 1);
        close(fds[0]);
        held_ = held == 'y';
    }
    ~OtherEditor() { Kill(); }
    OtherEditor(const OtherEditor&) = delete;
    OtherEditor& operator=(const OtherEditor&) = delete;
    // Killed as a crash would: its lock stays behind.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool Held() const { return held_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace tavix::testing
