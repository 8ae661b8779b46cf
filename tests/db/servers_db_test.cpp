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

TEST(OnThisServer, ARefusedBatchLeavesNothingApplied) {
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
    std::thread terminator;
    if (c.terminate) {
      terminator = std::thread([] {
        const auto pid = BlockedRepair();
        if (!pid.empty()) AdminSession().Exec("SELECT pg_terminate_backend(" + pid + ")");
      });
    }

    const auto start = std::chrono::steady_clock::now();
    const auto log = ConfirmedRepair();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (terminator.joinable()) terminator.join();
    holder.Rollback();

    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].rfind("dialog Error 4 OK 処理に失敗しました。：", 0), 0u) << log[2];
    std::printf("%s, after %.1f s: %s\n", c.what, took.count(), log[2].c_str());
    if (!c.terminate) {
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
