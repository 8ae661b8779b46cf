// The repair's failures on each server major that schools run (label servers; every major gets
// fixtures of its own from scripts/fixtures/on-server, which runs the database suite with these).
// A lock outlasting the command time-out and a backend ended while it waits, both after the
// batch's first statements have run: the server must undo those too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/db/db_fixture.h"

namespace tavora {
namespace {

using namespace tavora::testing;

TEST(OnThisServer, TheServerIsTheMajorAsked) {
  EXPECT_EQ(AdminSession().Scalar("SELECT current_setting('server_version_num')::int / 10000"),
            Getenv("TAVORA_PG_MAJOR"));
}

// The backend of the repair, once it waits for a lock.
std::string BlockedRepair() {
  for (int i = 0; i < 400; ++i) {
    const auto pid = AdminSession().Scalar(
        "SELECT pid FROM pg_stat_activity WHERE usename = 'tavora_user' AND wait_event_type = "
        "'Lock'");
    if (!pid.empty()) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

// The backend that the terminator found and ended, and when.
struct Termination {
  std::string pid;
  std::string terminated;  // what pg_terminate_backend answered: "1" (true) when it ended it
  std::chrono::steady_clock::time_point at;
};

TEST(OnThisServer, ARefusedBatchLeavesNothingApplied) {
  using std::chrono::steady_clock;
  struct Case {
    const char* what;
    bool terminate;  // else the lock outlasts the command time-out
  } cases[] = {{"lock", false}, {"terminated backend", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSchema();
    AdminSession holder(/*autocommit=*/false);
    // The batch's seventh statement (the first on this table) waits; the six before it have run.
    holder.Exec("LOCK TABLE tmp_user_file_data IN ACCESS EXCLUSIVE MODE");
    Termination termination;
    std::thread terminator;
    if (c.terminate) {
      terminator = std::thread([&termination] {
        termination.pid = BlockedRepair();
        if (termination.pid.empty()) return;
        termination.terminated =
            AdminSession().Scalar("SELECT pg_terminate_backend(" + termination.pid + ")::int");
        termination.at = steady_clock::now();
      });
    }

    const ServerLog serverLog;
    const auto start = steady_clock::now();
    const auto log = ConfirmedRepair();
    const auto refused = steady_clock::now();
    const std::chrono::duration<double> took = refused - start;
    if (terminator.joinable()) terminator.join();
    holder.Rollback();

    ASSERT_EQ(log.size(), 4u);
    std::printf("%s, after %.1f s: %s\n", c.what, took.count(), log[2].c_str());
    // Whole: the server's words as it logged them for the session, in the driver's frame, which
    // for a backend that ended under the statement says that the connection is lost.
    EXPECT_EQ(log[2],
              "dialog Error 4 OK 処理に失敗しました。：" +
                  DriverTextOfTheRefusal(serverLog, c.terminate ? kConnectionLost : kQueryFailed));
    if (c.terminate) {
      // Else the batch waits out the time-out and this case proves no more than the lock case.
      ASSERT_FALSE(termination.pid.empty()) << "the blocked repair was never found";
      EXPECT_EQ(termination.terminated, "1")
          << "the server did not end backend " << termination.pid;
      const auto errors = serverLog.TavoraErrors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].pid, termination.pid);
      EXPECT_EQ(errors[0].severity, "FATAL");
      // The refusal comes when the backend ends, not at the command time-out (a band: a promise,
      // not a speed target).
      const std::chrono::duration<double> after = refused - termination.at;
      EXPECT_LT(after.count(), 10.0) << "refused " << after.count() << " s after the termination";
    } else {
      EXPECT_GT(took.count(), 25.0);
      EXPECT_LT(took.count(), 90.0);
    }
    EXPECT_EQ(ColumnsOf("tmp_user_file_select").size(), 87u);
    EXPECT_EQ(ColumnsOf("tmp_user_file_data").size(), 44u);
    EXPECT_EQ(ColumnsOf("tmp_user_file_select_out").size(), 44u);
  }
}

}  // namespace
}  // namespace tavora
