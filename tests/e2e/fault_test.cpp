// Faults of the server and the network around one run of the real program: each ends in exactly
// one dialog with the right text, leaves the window usable where it should, and leaves the
// database either untouched or fully repaired, never in between.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace tavora::ui {
namespace {

using tavora::testing::AdminSession;

using Faults = ProgramTest;

// The tavora_user backend that waits for a lock, once the program's batch has reached it.
std::string BlockedBackend() {
  std::string pid;
  WaitUntil([&] {
    pid = AdminSession().Scalar(
        "SELECT pid FROM pg_stat_activity WHERE usename = 'tavora_user' AND wait_event_type = "
        "'Lock'");
    return !pid.empty();
  });
  return pid;
}

TEST_F(Faults, ServerStoppedBeforeStart) {
  FixturePg("pause");
  Start();
  ExpectOneDialog(L"エラー", kConnectionFailed);
  EXPECT_EQ(program_->WaitForExit(), 0u);
  FixturePg("resume");
  ExpectUntouched();
}

TEST_F(Faults, ServerStoppedBetweenStartAndPress) {
  HWND main = StartAndWaitForMainWindow();
  ASSERT_NE(main, nullptr);
  FixturePg("pause");
  PressAndAnswer(main, "Y");
  ExpectOneDialog(L"エラー", kConnectionFailed);
  EXPECT_TRUE(program_->Running());
  FixturePg("resume");
  ExpectUntouched();

  // With the server back, the same window repairs.
  PressAndAnswer(main, "Y");
  ExpectSuccessAndEnd();
}

// The failure comes when the backend ends, not at the command time-out, in the words that the
// server logged for it.
TEST_F(Faults, BackendTerminatedWhileTheBatchRuns) {
  HWND main = StartAndWaitForMainWindow();
  ASSERT_NE(main, nullptr);
  const tavora::testing::ServerLog log;
  {
    AdminSession holder(/*autocommit=*/false);
    holder.Exec("LOCK TABLE tmp_user_file_select IN ACCESS EXCLUSIVE MODE");
    PressAndAnswer(main, "Y");
    const auto pid = BlockedBackend();
    ASSERT_FALSE(pid.empty()) << "the blocked repair was never found";
    EXPECT_EQ(AdminSession().Scalar("SELECT pg_terminate_backend(" + pid + ")::int"), "1");
    const auto terminated = std::chrono::steady_clock::now();
    HWND failed = WaitForDialog();
    ASSERT_NE(failed, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - terminated, 10s) << "not refused at once";
    EXPECT_EQ(DialogMessage(failed), RefusalMessage(log, tavora::testing::kConnectionLost));
    const auto errors = log.TavoraErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pid, pid);
    holder.Rollback();
  }
  ExpectOneDialog(L"エラー", kBatchFailedPrefix);
  EXPECT_TRUE(program_->Running());
  ExpectUntouched();

  PressAndAnswer(main, "Y");
  ExpectSuccessAndEnd();
}

// The user waits under the hourglass for the promised 30 seconds (a band wide enough for a busy
// machine that still tells 30 from 60), then reads the failure, and the pointer is the arrow again.
TEST_F(Faults, ALockHeldByAnotherSessionEndsInTheCommandTimeOut) {
  HWND main = StartAndWaitForMainWindow();
  ASSERT_NE(main, nullptr);
  const StockPictures stock = StockPicturesOf(main);
  const tavora::testing::ServerLog log;
  {
    AdminSession holder(/*autocommit=*/false);
    holder.Exec("LOCK TABLE tmp_user_file_select IN ACCESS EXCLUSIVE MODE");
    PressAndAnswer(main, "Y");
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return ShownPointer(stock) == Pointer::Wait; }, 20s))
        << "no hourglass while the command waits";
    HWND failed = WaitForDialog(L"TMessageForm", 90s);
    ASSERT_NE(failed, nullptr);
    const auto waited = std::chrono::steady_clock::now() - answered;
    EXPECT_GE(waited, 25s) << "the command gave up well before 30 seconds";
    EXPECT_LE(waited, 45s) << "the command ran well past 30 seconds";
    EXPECT_EQ(DialogMessage(failed), RefusalMessage(log, tavora::testing::kQueryFailed));
    // The refused session stays open until the next confirmed press, and no other.
    const auto errors = log.TavoraErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(tavora::testing::TavoraSessionsSettledAt(1), std::vector<std::string>{errors[0].pid});
    ExpectOneDialog(L"エラー", kBatchFailedPrefix);
    holder.Rollback();
  }
  EXPECT_TRUE(WaitUntil([&] { return ShownPointer(stock) == Pointer::Arrow; }, 10s))
      << "the hourglass stayed after the failure";
  EXPECT_TRUE(program_->Running());
  ExpectUntouched();

  PressAndAnswer(main, "Y");
  ExpectSuccessAndEnd();
}

TEST_F(Faults, ALoginTheServerRefusesEndsTheStart) {
  struct Case {
    const char* what;
    std::string refuse, allow;
  } cases[] = {
      {"wrong password", "", ""},
      {"host-based rule", "hba-reject tavora_user on", "hba-reject tavora_user off"},
  };
  for (const auto& c : cases) {
    if (c.refuse.empty()) {
      AdminSession().Exec("ALTER ROLE tavora_user PASSWORD 'not the one the program knows'");
    } else {
      FixturePg(c.refuse);
    }
    Start();
    ExpectOneDialog(L"エラー", kConnectionFailed);
    EXPECT_EQ(program_->WaitForExit(), 0u) << c.what;
    // reset gives the role its password back; the rule goes with its own command.
    if (!c.allow.empty()) FixturePg(c.allow);
    FixturePg("reset");
    tavora::testing::ResetSchema();
  }
  ExpectUntouched();
}

TEST_F(Faults, TenRepairsInARow) {
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RepairThroughTheProgram();
  }
}

}  // namespace
}  // namespace tavora::ui
