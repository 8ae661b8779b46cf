#include "tests/db/server_words.h"

#include "tests/db/db_fixture.h"

namespace tavora::testing {

namespace {
// Made by scripts/setup before the fixture server starts; a server does not see a locale made
// after it started, and refuses the setting then.
const char kJapanese[] = "'ja_JP.UTF-8'";
}  // namespace

JapaneseServerMessages::JapaneseServerMessages() {
  AdminSession().Exec(std::string("ALTER ROLE tavora_user SET lc_messages = ") + kJapanese);
}

JapaneseServerMessages::~JapaneseServerMessages() {
  try {
    AdminSession().Exec("ALTER ROLE tavora_user RESET lc_messages");
  } catch (...) {
    // A server that went away takes the setting with it.
  }
}

std::string JapaneseRefusalOf(const std::string& statement) {
  AdminSession admin;
  admin.Exec(std::string("SET lc_messages = ") + kJapanese);
  admin.Exec(
      "CREATE FUNCTION pg_temp.refusal(statement text) RETURNS text LANGUAGE plpgsql AS $f$ "
      "DECLARE words text; BEGIN EXECUTE statement; RETURN ''; "
      "EXCEPTION WHEN OTHERS THEN GET STACKED DIAGNOSTICS words = MESSAGE_TEXT; RETURN words; "
      "END $f$");
  return admin.Scalar("SELECT pg_temp.refusal($q$" + statement + "$q$)");
}

}  // namespace tavora::testing
