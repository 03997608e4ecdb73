// The update form as the city-name list calls it: what each path writes to the file, what the
// list shows afterwards, the form cell by cell in both places, and failed writes through the
// stop window.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/browse/list_run.h"

namespace talveron::browse::testing {
namespace {

using screen_check::ExpectedScreen;
using screen_check::runs;

constexpr std::uint8_t kForm = 0x0F;
constexpr std::uint8_t kEditing = 0x70;  // the entry field being edited

class ZipFormTest : public ListRun {
 protected:
  // Runs the city-name list with its form.
  void run_form(const std::vector<int>& keys) { run(keys, {.update = Update::kForm}); }

  // The file's records in city order, as "city/state/zip".
  std::vector<std::string> file_records() {
    std::vector<std::string> out;
    data::KeyedFile& zip = ctx->zip;
    zip.set(data::zip::kCityKey);
    for (zip.next(); ctx->last_error.code() == data::error::kNone; zip.next()) {
      out.push_back(text::clip(zip.field(data::zip::kCity)) + "/" +
                    text::clip(zip.field(data::zip::kState)) + "/" +
                    text::clip(zip.field(data::zip::kZip)));
    }
    return out;
  }

  std::vector<std::string> fifteen_plus(const std::string& record) {
    std::vector<std::string> out;
    for (const ZipRow& r : fifteen_cities()) out.push_back(r.city + "/" + r.state + "/" + r.zip);
    out.push_back(record);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
      return text::compare(key(a), key(b)) < 0;
    });
    return out;
  }
  static std::string key(std::string record) {
    for (char& c : record) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return record;
  }

  // The form as it stands with its top row at `top`, the message and the three values shown,
  // and (when editing is 1 to 3) that field highlighted.
  static ExpectedScreen form_at(int top, const std::string& message, const std::string& city,
                                const std::string& state, const std::string& zip, int editing) {
    const auto padded = [](std::string text, std::size_t width) {
      text.resize(width, ' ');
      return text;
    };
    const std::string side = runs({{"║", 1}, {" ", 34}, {"║", 1}});
    ExpectedScreen e;
    e.rows(top, 23,
           {runs({{"╔", 1}, {"═", 34}, {"╗", 1}}), side, "║  " + padded(message, 30) + "  ║",
            "║  City    :" + padded(city, 20) + "   ║",
            "║  State   :" + padded(state, 2) + std::string(21, ' ') + "║",
            "║  Zipcode :" + padded(zip, 5) + std::string(18, ' ') + "║", side,
            runs({{"╚", 1}, {"═", 34}, {"╝", 1}})});
    e.attributes(top, 23, 8, 36, kForm);
    const int widths[] = {20, 2, 5};
    if (editing >= 1 && editing <= 3)
      e.attributes(top + 2 + editing, 35, 1, widths[editing - 1], kEditing);
    return e;
  }
};

std::vector<int> then(std::vector<int> keys, int key) {
  keys.push_back(key);
  return keys;
}

// The record each add path stores, and where the list then shows it: the add is written as
// typed (blank fields, a state STATES.DAT does not hold, letters in the ZIP code) except for the
// leading blanks of a field, which the form removes.
TEST_F(ZipFormTest, AddStoresWhatWasTypedAndTheListHighlightsIt) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // after Ins
    std::string stored;
    std::string bar_city;
  };
  const Case cases[] = {
      {"blank fields", {keys::kEnter, keys::kEnter, keys::kEnter}, "//", ""},
      {"leading blanks",
       typed("  Hope") + std::vector<int>{keys::kEnter} + typed("AR") +
           std::vector<int>{keys::kEnter} + typed("71801") + std::vector<int>{keys::kEnter},
       "Hope/AR/71801", "Hope"},
      {"unknown state, letters in the ZIP",
       typed("Hope") + std::vector<int>{keys::kEnter} + typed("ZZ") +
           std::vector<int>{keys::kEnter} + typed("7A8B1") + std::vector<int>{keys::kEnter},
       "Hope/ZZ/7A8B1", "Hope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(fifteen_cities());
    keyboard.at_key.clear();
    run_form(then(std::vector<int>{keys::kIns} + c.keys, keys::kEsc));
    EXPECT_EQ(file_records(), fifteen_plus(c.stored));
    const platform::Frame& after = keyboard.at_key.back();
    EXPECT_EQ(city_on_row(after, bar_row(after)), c.bar_city);
    EXPECT_EQ(ctx->action, context::action::kDone);
  }
}

// The ways out without a write leave the file as it was; Ctrl+Enter in the City field of a
// change writes the values on the screen without visiting the other fields.
TEST_F(ZipFormTest, LeavingWithoutAWriteAndCtrlEnter) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string changed;  // what record 1 (Albany) is afterwards
  };
  const Case cases[] = {
      {"Esc in the City field of a new record", {keys::kIns, keys::kEsc}, "Albany/NY/12201"},
      {"Ctrl+Esc in the State field of a change",
       std::vector<int>{keys::kEnter, keys::kEnter} + typed("ZZ") +
           std::vector<int>{keys::kCtrlEsc},
       "Albany/NY/12201"},
      {"Ctrl+Enter in the City field of a change",
       std::vector<int>{keys::kEnter} + typed("Zion  ") + std::vector<int>{keys::kCtrlEnter},
       "Zion/NY/12201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(fifteen_cities());
    run_form(then(c.keys, keys::kEsc));
    const std::vector<std::string> records_now = file_records();
    EXPECT_EQ(records_now.size(), 15u);
    EXPECT_NE(std::find(records_now.begin(), records_now.end(), c.changed), records_now.end());
  }
}

// The confirmation: Enter deletes and the bar keeps its row, Esc deletes nothing, and any other
// key beeps while the form waits on.
TEST_F(ZipFormTest, DeleteIsConfirmedWithEnterOnly) {
  open(fifteen_cities());
  run_form({keys::kDown, keys::kDel, 'x', keys::kEsc, keys::kDel, keys::kEnter, keys::kEsc});
  EXPECT_EQ(scripted.speaker.beeps().size(), 1u);
  const std::vector<std::string> records_now = file_records();
  EXPECT_EQ(records_now.size(), 14u);
  EXPECT_EQ(std::find(records_now.begin(), records_now.end(), "Boise/ID/83701"), records_now.end());
  const platform::Frame& after = keyboard.at_key.back();
  EXPECT_EQ(bar_row(after), 2);
  EXPECT_EQ(city_on_row(after, 2), "Camden");
  // After 'x' and after the Esc that left the first confirmation, Boise is still there.
  EXPECT_EQ(city_on_row(keyboard.at_key.at(4), 2), "Boise");
}

// The form below the list row it was called from, centred across the display, its message line
// set before the first key: below the first row and below the last.
TEST_F(ZipFormTest, FormMatchesItsLayoutBelowTheBar) {
  open(fifteen_cities());
  run_form({keys::kEnter, keys::kEsc, keys::kEnd, keys::kIns, keys::kEsc, keys::kDel, keys::kEsc,
            keys::kEsc});
  // The change on row 1 (display row 6): the form on rows 7 to 14, waiting in the City field.
  EXPECT_EQ(differences(form_at(7, "    Record will be Changed", "Albany", "NY", "12201", 1),
                        shown(keyboard.at_key.at(1))),
            "");
  // The add on row 12 (display row 17): rows 18 to 25, blank fields.
  EXPECT_EQ(differences(form_at(18, "     Record will be Added", "", "", "", 1),
                        shown(keyboard.at_key.at(4))),
            "");
  // The delete waits at its confirmation, no entry field highlighted.
  EXPECT_EQ(differences(form_at(18, "     Press Enter to Delete", "Lima", "OH", "45801", 0),
                        shown(keyboard.at_key.at(6))),
            "");
}

// A write that fails composes its message from the error and the request and shows it in the
// stop window; Enter goes on, and the list shows the file as it is. Every call of the write is
// failed in turn: whichever fails, the file checks clean and holds the record whole or not at
// all, and a write that did not happen never passes for one that did.
TEST_F(ZipFormTest, AFailedWriteReachesTheStopWindowAndLosesNothingElse) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // the last one makes the write
    int error;
    const char* error_text;
    const char* words;
    std::vector<std::string> written;  // the file after the write
  };
  std::vector<std::string> before = fifteen_plus("");
  before.erase(before.begin());  // the blank record fifteen_plus adds
  std::vector<std::string> changed = fifteen_plus("Zion/NY/12201");
  changed.erase(std::find(changed.begin(), changed.end(), "Albany/NY/12201"));
  changed.erase(changed.begin());
  const std::vector<std::string> deleted(before.begin() + 1, before.end());
  const Case cases[] = {
      {"add on a full disk",
       std::vector<int>{keys::kIns} + typed("Hope") + std::vector<int>{keys::kCtrlEnter}, ENOSPC,
       "DISK FULL", "Adding to TALVERON", fifteen_plus("Hope//")},
      {"change",
       std::vector<int>{keys::kEnter} + typed("Zion  ") + std::vector<int>{keys::kCtrlEnter}, EIO,
       "INPUT/OUTPUT ERROR", "Changing TALVERON", changed},
      {"delete",
       {keys::kDel, keys::kEnter},
       EIO,
       "INPUT/OUTPUT ERROR",
       "Deleting from TALVERON",
       deleted},
  };
  for (const Case& c : cases) {
    for (int call = 1;; ++call) {
      SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(call));
      open(fifteen_cities());
      keyboard.at_key.clear();
      const std::size_t writing_key = c.keys.size() - 1;
      keyboard.on_key = [&](std::size_t index) {
        if (index == writing_key) faulty.fail_call(call, c.error);
      };
      // Enter goes on in the stop window, or (when no stop window came) opens a change form
      // that Esc leaves; then Esc leaves the list.
      run_form(c.keys + std::vector<int>{keys::kEnter, keys::kEsc, keys::kEsc});
      keyboard.on_key = nullptr;
      if (!faulty.fault_happened()) break;  // every call of the write has failed once

      const std::string message_line =
          scripted::row_text(keyboard.at_key.at(c.keys.size()), 13, 18, 46);
      const bool stopped = message_line.find("'Error: ") != std::string::npos;
      if (stopped) {  // quoted, and cut to the window's 46 columns
        const std::string composed = std::string("Error: ") + c.error_text + " " + c.words;
        EXPECT_EQ(message_line, text::center(text::fit("'" + composed + "'", 46), 46));
        // In the stop window's own colours, not in those of the list or the form below it.
        const platform::Frame& stop = keyboard.at_key.at(c.keys.size());
        EXPECT_EQ(stop.at(13, 18).attr, 0x4F);
        EXPECT_EQ(stop.at(11, 17).attr, 0x4E);
      }
      const data::CheckReport report = ctx->zip.check();
      EXPECT_EQ(report.problems, std::vector<std::string>{});
      const std::vector<std::string> now = file_records();
      EXPECT_TRUE(now == before || now == c.written) << "neither written whole nor left out:\n"
                                                     << ::testing::PrintToString(now);
      EXPECT_TRUE(stopped || now == c.written)
          << "a failed write passed for a success\n"
          << scripted::frame_text(keyboard.at_key.at(c.keys.size()));
    }
  }
}

// A write whose slot write fails where taking the slot back fails too: every write refused
// from then on. The keys stay as they were, so after Enter in the stop window the list shows
// the file as it was before the write. The form puts the slot back as soon as the disk allows,
// with a second stop window saying what to do while it does not; the next add then works, and
// no record is lost or doubled.
TEST_F(ZipFormTest, AWriteThatCouldNotBeTakenBackLeavesTheListWholeAndTheNextWriteWorks) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // the last one makes the write
    const char* words;
    bool still_refused;  // the disk still refuses when the stop window's Enter comes
    int first, bar;      // the page the list shows afterwards
  };
  const std::vector<int> add_hope = typed("Hope") + std::vector<int>{keys::kCtrlEnter};
  const Case cases[] = {
      {"add", std::vector<int>{keys::kIns} + add_hope, "Adding to TALVERON", false, 4, 6},
      {"add, the disk still refusing", std::vector<int>{keys::kIns} + add_hope,
       "Adding to TALVERON", true, 4, 6},
      {"change",
       std::vector<int>{keys::kEnter} + typed("Zion  ") + std::vector<int>{keys::kCtrlEnter},
       "Changing TALVERON", false, 4, 1},
      {"delete", {keys::kDel, keys::kEnter}, "Deleting from TALVERON", false, 1, 1},
      {"delete, the disk still refusing",
       {keys::kDel, keys::kEnter},
       "Deleting from TALVERON",
       true,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(fifteen_cities());
    // A change made earlier in the session has marked the file dirty, so the write under test
    // goes straight to its slot.
    ctx->zip.get(1);
    ctx->zip.put();
    ASSERT_EQ(ctx->last_error.code(), data::error::kNone);
    keyboard.at_key.clear();
    const std::size_t writing = c.keys.size() - 1;
    const std::size_t stopped = writing + 1;
    const std::size_t list_shown = stopped + (c.still_refused ? 2 : 1);  // where Ins is read
    keyboard.on_key = [&](std::size_t index) {
      if (index == writing) faulty.fail_writes_from_call(1, ENOSPC);
      if (index == (c.still_refused ? list_shown : stopped)) faulty.reset();
    };
    std::vector<int> keys = c.keys + std::vector<int>{keys::kEnter};
    if (c.still_refused) keys.push_back(keys::kEnter);
    run_form(keys + std::vector<int>{keys::kIns} + add_hope + std::vector<int>{keys::kEsc});
    keyboard.on_key = nullptr;

    const auto message = [&](std::size_t key) {
      return text::clip(scripted::row_text(keyboard.at_key.at(key), 13, 18, 46));
    };
    EXPECT_EQ(message(stopped),
              text::clip(text::center(std::string("'Error: DISK FULL ") + c.words + "'", 46)));
    if (c.still_refused) {
      EXPECT_EQ(message(stopped + 1),
                text::clip(text::center("'DISK FULL: make room, then try again'", 46)));
    }
    ListView before = page_from(c.first, c.bar);
    before.gaps = ListView::Gaps::kUnchecked;
    EXPECT_EQ(window_differences(before, keyboard.at_key.at(list_shown)), "")
        << "the list after the failed write";
    const platform::Frame& after = keyboard.at_key.back();
    EXPECT_EQ(city_on_row(after, bar_row(after)), "Hope") << "the next add";
    EXPECT_EQ(file_records(), fifteen_plus("Hope//"));
    EXPECT_EQ(ctx->zip.check().problems, std::vector<std::string>{});
  }
}

// A record whose fields are all blank is changed and deleted from the list like any other.
TEST_F(ZipFormTest, ABlankRecordIsDeletedFromTheList) {
  std::vector<ZipRow> rows = fifteen_cities();
  rows.push_back({"", "", ""});
  open(rows);
  run_form({keys::kDel, keys::kEnter, keys::kEsc});
  const std::vector<std::string> now = file_records();
  EXPECT_EQ(now.size(), 15u);
  EXPECT_EQ(std::find(now.begin(), now.end(), "//"), now.end());
}

// The form opens above a list row near the bottom of the display: the last row of the cities
// of a state (display row 20) leaves no room below, and an add there has the state filled in.
TEST_F(ZipFormTest, FormOpensAboveARowNearTheBottom) {
  std::vector<ZipRow> rows;
  for (char letter = 'A'; letter <= 'P'; ++letter)
    rows.push_back({std::string(1, letter) + "ville", "NJ", "07001"});
  open(rows, {{"NJ", "New Jersey"}});
  run_procedure(by_state, typed("nj") + std::vector<int>{keys::kEnter, keys::kEnd, keys::kIns,
                                                         keys::kEsc, keys::kCtrlEsc});
  EXPECT_EQ(differences(form_at(12, "     Record will be Added", "", "NJ", "", 1),
                        shown(keyboard.at_key.at(5))),
            "");
}

}  // namespace
}  // namespace talveron::browse::testing
