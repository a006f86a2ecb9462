/*
 * Checks named loggers by the records that reach captures, an installed sink and standard error.
 * Names are dotted paths, so a level set on one logger also governs the loggers below it. A
 * capture acts only while it is in scope, whereas the sink and the global level stay until they
 * are set again, so the test that changes them also puts them back. The tests use logger names of
 * their own, which keeps a level set in one from reaching another.
 */
#include "ferrowick/support/logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrowick::support {
namespace {

TEST(Logging, DebugIsOffByDefaultAndCaptureSeesEverything) {
    const Logger log = get_logger("ferrowick.test.alpha");
    EXPECT_EQ(log.name(), "ferrowick.test.alpha");
    EXPECT_FALSE(log.is_enabled_for(LogLevel::DEBUG));
    EXPECT_TRUE(log.is_enabled_for(LogLevel::WARNING));
    {
        // The capture opens DEBUG for this name while it lives; the inner block ends it so that
        // the last check can see the old threshold return.
        LogCapture capture("ferrowick.test.alpha");
        EXPECT_TRUE(log.is_enabled_for(LogLevel::DEBUG));
        log.debug("d");
        log.warning("w");
        EXPECT_EQ(capture.records(), (std::vector<LogRecord>{{"ferrowick.test.alpha", LogLevel::DEBUG, "d"},
                                                            {"ferrowick.test.alpha", LogLevel::WARNING, "w"}}));
        EXPECT_EQ(capture.messages(LogLevel::WARNING), std::vector<std::string>{"w"});
    }
    EXPECT_FALSE(log.is_enabled_for(LogLevel::DEBUG));
}

TEST(Logging, CaptureScopesByNameLevelAndChildren) {
    LogCapture parent("ferrowick.test.beta", LogLevel::INFO);
    LogCapture all(LogLevel::WARNING);
    get_logger("ferrowick.test.beta.child").info("child info");
    get_logger("ferrowick.test.betamax").info("not a child");  // a name prefix, not a dotted child
    get_logger("ferrowick.test.gamma").error("gamma error");
    // Dropped twice over: `parent` starts at INFO and `all` at WARNING.
    get_logger("ferrowick.test.beta").debug("below the capture level");
    EXPECT_EQ(parent.messages(), std::vector<std::string>{"child info"});
    EXPECT_EQ(all.messages(), std::vector<std::string>{"gamma error"});
    EXPECT_EQ(all.records()[0].logger, "ferrowick.test.gamma");
    all.clear();
    EXPECT_TRUE(all.records().empty());
}

TEST(Logging, InstalledSinkAndLevels) {
    std::vector<LogRecord> seen;
    install_log_sink([&](const LogRecord& r) { seen.push_back(r); });
    const Logger log = get_logger("ferrowick.test.delta");
    log.info("info reaches sinks");
    log.debug("debug does not");
    log.set_level(LogLevel::ERROR);
    log.warning("now filtered");
    get_logger("ferrowick.test.delta.sub").warning("children inherit the level");
    log.error("error passes");
    log.set_level(LogLevel::DEBUG);
    // The logger's own DEBUG level wins over the INFO default, which had stopped the earlier debug
    // call.
    log.debug("debug on");
    set_log_level(LogLevel::WARNING);
    get_logger("ferrowick.test.epsilon").info("global threshold");
    set_log_level(LogLevel::INFO);
    // The sink holds a reference to `seen`, so it goes before the ASSERT, which may leave the
    // function early.
    install_log_sink(nullptr);
    // Seven messages were logged; the levels stop four of them.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, "info reaches sinks");
    EXPECT_EQ(seen[1].message, "error passes");
    EXPECT_EQ(seen[1].level, LogLevel::ERROR);
    EXPECT_EQ(seen[2].message, "debug on");
    EXPECT_EQ(level_name(LogLevel::CRITICAL), "CRITICAL");
}

TEST(Logging, WarningsGoToStandardErrorWithoutASink) {
    const Logger log = get_logger("ferrowick.test.zeta");
    testing::internal::CaptureStderr();
    log.info("info stays quiet");
    log.warning("visible warning");
    {
        LogCapture capture;
        log.error("captured, not printed");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ferrowick.test.zeta"), std::string::npos);
    EXPECT_NE(err.find("visible warning"), std::string::npos);
    EXPECT_EQ(err.find("info stays quiet"), std::string::npos);
    EXPECT_EQ(err.find("captured"), std::string::npos);
}

}  // namespace
}  // namespace ferrowick::support
