// The one quit request: the game's own quit and a termination signal raise the same flag; a signal is
// never forgotten nor overwritten by the game's quit, and a new game forgets only the game's quit.
// Signals are raised in child processes (death tests): the request is for the whole process.
#include "services/device/quit_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "services/device/screen.h"

namespace vel {
namespace {

TEST(QuitRequest, TheGamesQuitIsRequestedAndANewGameForgetsIt) {
    forgetGameQuit();
    ASSERT_FALSE(quitRequested());
    Application app;
    app.quit();
    EXPECT_TRUE(quitRequested());
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(quitSignal(), 0);  // the game is not a signal: script runs go on
    Application next;
    EXPECT_FALSE(next.quitRequested());
}

// What the child sees after each sequence: bit 0 requested, bit 1 signalled as SIGTERM.
struct SignalCase {
    const char* name;
    bool gameQuitFirst;
    bool forgetAfter;
    bool gameQuitAfter;
};

TEST(QuitRequest, ASignalIsRequestedAndNeverForgotten) {
    const SignalCase cases[] = {
        {"signal alone", false, false, false},
        {"game quit, then the signal", true, false, false},
        {"signal, then a new game", false, true, false},
        {"signal, then the game quits", false, false, true},
    };
    for (const SignalCase& c : cases) {
        EXPECT_EXIT(
            {
                installQuitSignals();
                if (c.gameQuitFirst) requestQuit();
                std::raise(SIGTERM);
                if (c.forgetAfter) Application fresh;
                if (c.gameQuitAfter) requestQuit();
                std::_Exit((quitRequested() ? 1 : 0) | (quitSignal() == SIGTERM ? 2 : 0));
            },
            ::testing::ExitedWithCode(3), "")
            << c.name;
    }
}

// The first signal asks; a second one of the same kind ends a game that no longer answers.
TEST(QuitRequest, ASecondSignalEndsTheProcess) {
    EXPECT_EXIT(
        {
            installQuitSignals();
            std::raise(SIGINT);
            if (quitSignal() != SIGINT) std::_Exit(4);
            std::raise(SIGINT);
            std::_Exit(5);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

// A blocked read returns when the signal arrives instead of being restarted, and writing to a closed
// pipe is an error, not the end of the game.
TEST(QuitRequest, ABlockedReadReturnsAndAClosedPipeIsAnError) {
    EXPECT_EXIT(
        {
            installQuitSignals();
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(10);
            const pid_t game = getpid();
            if (fork() == 0) {  // someone outside sends SIGTERM while the game waits for input
                close(fds[0]);
                usleep(200 * 1000);
                kill(game, SIGTERM);
                usleep(1000 * 1000);  // a read restarted after the signal gets this instead of hanging
                if (write(fds[1], "x", 1) != 1) std::_Exit(1);
                std::_Exit(0);
            }
            char c;
            const ssize_t n = read(fds[0], &c, 1);  // nobody writes: only the signal ends it
            if (n != -1 || errno != EINTR || quitSignal() != SIGTERM) std::_Exit(11);
            close(fds[0]);
            if (write(fds[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(12);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vel
