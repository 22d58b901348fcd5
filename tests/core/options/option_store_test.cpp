// Tests of loading the option set from the settings store at start-up
// (with its reset to defaults) and of saving it at exit.
#include "core/options/option_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/memory_store.h"
#include "support/recording_observer.h"

namespace parlune {
namespace {

using ::parlune::test::PrintTo;

using test::MemoryStore;
using test::RecordingObserver;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Keeps each information text the load shows, so tests can check it was shown once or not at all.
class RecordingNotifier : public LoadNotifier {
 public:
  void showOptionsInformation(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Shown once when the load falls back to defaults and writes them to the store.
const std::string kDefaultsMessage =
    "Option settings have been set to pre-programmed defaults.\r\n\r\n"
    "This situation occurs only on initial execution or when running\r\n"
    "the utility after upgrading to a newer version.";

// What the default writer leaves in the store, in key order.
const Entries kDefaultStore = {
    {"saveonexit", "False"},
    {"tooltips", "True"},
    {"trun", "50"},
    {"inclsend", "1"},
    {"sendencl", "parenthesis"},
    {"sendenab", "True"},
    {"label12enab", "True"},
    {"usefriend", "1"},
    {"usefriendenab", "True"},
    {"deledoma", "0"},
    {"deledomaenab", "True"},
    {"incldate", "0"},
    {"dateencl", "brackets"},
    {"dateenclenab", "False"},
    {"label11enab", "False"},
    {"chanfiledate", "1"},
    {"stattext", "Exceptions and Concerns"},
    {"extetext", "txt"},
    {"warnconv", "2000"},
    {"keephead", "0"},
    {"copyxatt", "0"},
    {"copyrecatt", "1"},
    {"altechar", "blanks"},
    {"datefrst", "0"},
    {"sendfrst", "0"},
    {"usemmddyy", "0"},
    {"collille", "0"},
    {"statline", "1"},
    {"blankline", "0"},
    {"addhtml", "0"},
    {"thread", "1"},
    {"readonly", "1"},
    {"collapseETF", "0"},
    {"ETFtoHTML", "1"},
    {"HTMLheadlevel", "4"},
    {"alldates", "1"},
    {"smonth", "1"},
    {"sday", "1"},
    {"syear", "1980"},
    {"emonth", "1"},
    {"eday", "1"},
    {"eyear", "2001"},
    {"keepdate", "1"},
    {"keepto", "1"},
    {"keepfrom", "1"},
    {"keepsubject", "1"},
    {"keepcc", "1"},
    {"keepxsender", "0"},
    {"keepxmailer", "0"},
    {"userfield0", ""},
    {"userfield1", ""},
    {"userfield2", ""},
    {"unixfrom", "0"},
    {"decodemime", "0"},
    {"makeindex", "0"},
    {"writeeml", "0"},
    {"writepdf", "0"},
};

// A full store whose every field differs from its default, consistent with the rules.
const Entries kChangedStore = {
    {"saveonexit", "True"},
    {"tooltips", "False"},
    {"trun", "30"},
    {"inclsend", "0"},
    {"sendencl", "dashes"},
    {"sendenab", "True"},  // stored state overrides the derived one
    {"label12enab", "False"},
    {"usefriend", "0"},
    {"usefriendenab", "False"},
    {"deledoma", "1"},
    {"deledomaenab", "False"},
    {"incldate", "1"},
    {"dateencl", "curly braces"},
    {"dateenclenab", "True"},
    {"label11enab", "True"},
    {"chanfiledate", "0"},
    {"stattext", "Everything"},
    {"extetext", "htm"},
    {"warnconv", "500"},
    {"keephead", "1"},
    {"copyxatt", "1"},
    {"copyrecatt", "0"},
    {"altechar", "underlines"},
    {"datefrst", "1"},
    {"sendfrst", "1"},
    {"usemmddyy", "1"},
    {"collille", "1"},
    {"statline", "False"},
    {"blankline", "True"},
    {"addhtml", "1"},
    {"thread", "0"},
    {"readonly", "0"},
    {"collapseETF", "0"},
    {"ETFtoHTML", "0"},
    {"HTMLheadlevel", "2"},
    {"alldates", "0"},
    {"smonth", "3"},
    {"sday", "4"},
    {"syear", "1995"},
    {"emonth", "6"},
    {"eday", "7"},
    {"eyear", "1998"},
    {"keepdate", "0"},
    {"keepto", "0"},
    {"keepfrom", "0"},
    {"keepsubject", "0"},
    {"keepcc", "0"},
    {"keepxsender", "1"},
    {"keepxmailer", "1"},
    {"userfield0", "X-A:"},
    {"userfield1", "X-B:"},
    {"userfield2", "X-C:"},
    {"unixfrom", "1"},
    {"decodemime", "1"},
    {"makeindex", "1"},
    {"writeeml", "1"},
    {"writepdf", "1"},
};

// Position of the first entry with the key, or entries.size() when no entry has it.
std::size_t IndexOfKey(const Entries& entries, const std::string& key) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].first == key) return i;
  return entries.size();
}

// Copy of the entries with the key's entry removed, standing for a store that lacks that key.
Entries Without(Entries entries, const std::string& key) {
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(IndexOfKey(entries, key)));
  return entries;
}

// Copy of the entries with one key's value replaced, keeping the key order.
Entries With(Entries entries, const std::string& key, const std::string& value) {
  entries[IndexOfKey(entries, key)].second = value;
  return entries;
}

// Reads a field's text by its stored key. The optional is dereferenced without a check, so the key
// must be in the table.
std::string TextOf(const OptionSet& options, const std::string& key) {
  return options.text(*OptionByKey(key));
}

// Fixture whose set reports range messages to alerts, while the notifier records the defaults
// message.
class LoadTest : public testing::Test {
 protected:
  LoadTest() { options.setAlerts(&alerts); }
  OptionSet options;
  RecordingObserver alerts;
  RecordingNotifier notifier;
};

// LoadOptions returns true when it fell back to defaults. An empty store gets every key written in
// key order, the message is shown once, and the set equals a fresh one.
TEST_F(LoadTest, EmptyStoreIsWrittenWithDefaultsAndTheUserToldOnce) {
  MemoryStore store;
  EXPECT_TRUE(LoadOptions(options, store, notifier));
  EXPECT_EQ(store.writes, kDefaultStore);
  EXPECT_EQ(notifier.shown, std::vector<std::string>{kDefaultsMessage});
  EXPECT_EQ(options, OptionSet());
  EXPECT_EQ(alerts.beeps, 0);

  // The next start reads what was written, silently.
  OptionSet next;
  next.setAlerts(&alerts);
  RecordingNotifier nextNotifier;
  store.writes.clear();
  EXPECT_FALSE(LoadOptions(next, store, nextNotifier));
  EXPECT_TRUE(nextNotifier.shown.empty());
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(next, OptionSet());
  EXPECT_EQ(alerts.beeps, 0);
}

// Every stored text is taken as it is, including enabled flags that disagree with the checks that
// drive them, such as sendenab True while inclsend is 0.
TEST_F(LoadTest, FullStoreLoadsEveryFieldIncludingStoredEnabledStates) {
  MemoryStore store(kChangedStore);
  EXPECT_FALSE(LoadOptions(options, store, notifier));
  for (const auto& [key, value] : kChangedStore) EXPECT_EQ(TextOf(options, key), value) << key;
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(alerts.beeps, 0);
}

// The five last keys may be missing from a store. Each then loads its default of 0, with no
// rewrite and no message.
TEST_F(LoadTest, StoreWrittenBeforeTheLaterKeysLoadsTheirDefaults) {
  Entries older = kChangedStore;
  for (const char* key : {"unixfrom", "decodemime", "makeindex", "writeeml", "writepdf"}) older = Without(older, key);
  MemoryStore store(older);
  EXPECT_FALSE(LoadOptions(options, store, notifier));
  for (const auto& [key, value] : older) EXPECT_EQ(TextOf(options, key), value) << key;
  for (const char* key : {"unixfrom", "decodemime", "makeindex", "writeeml", "writepdf"})
    EXPECT_EQ(TextOf(options, key), "0") << key;
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_TRUE(store.writes.empty());
}

// Absence is allowed for the later keys, but a present value that does not convert still resets
// the store and shows the message.
TEST_F(LoadTest, LaterKeyThatDoesNotConvertStillResetsTheStore) {
  MemoryStore store(With(kChangedStore, "unixfrom", "maybe"));
  EXPECT_TRUE(LoadOptions(options, store, notifier));
  EXPECT_EQ(notifier.shown.size(), 1u);
}

// collapseETF is not among the keys that may be absent. The load stops there, keeps the values
// loaded before it, and rewrites the store with defaults.
TEST_F(LoadTest, StoreLackingCollapseEtfKeepsEarlierFieldsAndIsRewritten) {
  MemoryStore store(Without(kChangedStore, "collapseETF"));
  EXPECT_TRUE(LoadOptions(options, store, notifier));

  // kDefaultStore and kChangedStore share the same key order, so this index splits kChangedStore
  // as well.
  const std::size_t failing = IndexOfKey(kDefaultStore, "collapseETF");
  OptionSet defaults;
  for (std::size_t i = 0; i < kChangedStore.size(); ++i) {
    const std::string& key = kChangedStore[i].first;
    // Fields before the failing key keep their stored text; from that key on the set holds the
    // defaults.
    std::string expected = i < failing ? kChangedStore[i].second : TextOf(defaults, key);
    EXPECT_EQ(TextOf(options, key), expected) << key;
  }
  EXPECT_EQ(store.writes, kDefaultStore);
  EXPECT_EQ(notifier.shown, std::vector<std::string>{kDefaultsMessage});
}

// A choice text outside the item list fails the load. The set keeps trun 100 loaded before it,
// while the store is rewritten with trun 50.
TEST_F(LoadTest, UnknownEnclosureFailsLikeAnAbsentKey) {
  MemoryStore store(With(With(kDefaultStore, "trun", "100"), "sendencl", "square brackets"));
  EXPECT_TRUE(LoadOptions(options, store, notifier));
  EXPECT_EQ(options.text(Option::subjectLength), "100");  // applied before the failing key
  EXPECT_EQ(options.text(Option::senderEnclosure), "parenthesis");
  EXPECT_EQ(store.values["trun"], "50");
  EXPECT_EQ(store.values["sendencl"], "parenthesis");
  EXPECT_EQ(notifier.shown.size(), 1u);
}

// keephead 2 is not a valid check value. warnconv, before it, is loaded as 500, while keephead and
// copyxatt, from it on, stay at their default 0.
TEST_F(LoadTest, ValueThatDoesNotConvertStopsTheLoad) {
  MemoryStore store(With(kChangedStore, "keephead", "2"));
  EXPECT_TRUE(LoadOptions(options, store, notifier));
  EXPECT_EQ(options.text(Option::sizeWarningK), "500");
  EXPECT_EQ(options.text(Option::keepEntireHeader), "0");
  EXPECT_EQ(options.text(Option::copyTransmittedAttachments), "0");
  EXPECT_EQ(store.writes, kDefaultStore);
}

struct HeaderEndCase {
  const char* name;
  const char* statline;
  const char* blankline;
  const char* expectedStatline;
  const char* expectedBlankline;
};

class HeaderEndLoadTest : public LoadTest, public testing::WithParamInterface<HeaderEndCase> {};

// Starting from blankline True, both the word and the digit forms load the pair as stored, with no
// reset.
TEST_P(HeaderEndLoadTest, NumbersLoadLikeTrueAndFalse) {
  const HeaderEndCase& c = GetParam();
  options.set(Option::blankLineEndsHeader, "True");  // start from the other choice
  MemoryStore store(With(With(kDefaultStore, "statline", c.statline), "blankline", c.blankline));
  EXPECT_FALSE(LoadOptions(options, store, notifier));
  EXPECT_EQ(options.text(Option::statusLineEndsHeader), c.expectedStatline);
  EXPECT_EQ(options.text(Option::blankLineEndsHeader), c.expectedBlankline);
  EXPECT_TRUE(notifier.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderEndLoadTest,
    testing::Values(HeaderEndCase{"StatusNumbers", "1", "0", "True", "False"},
                    HeaderEndCase{"StatusWords", "True", "False", "True", "False"},
                    HeaderEndCase{"BlankNumbers", "0", "1", "False", "True"},
                    HeaderEndCase{"BlankWords", "False", "True", "False", "True"}),
    [](const testing::TestParamInfo<HeaderEndCase>& c) { return std::string(c.param.name); });

// A stored trun of 300 loads, then the range rule replaces it in the set with one message. The
// store keeps 300 because nothing is written.
TEST_F(LoadTest, StoredTrunOutOfRangeShowsTheMessageAndStaysInTheStore) {
  MemoryStore store(With(kDefaultStore, "trun", "300"));
  EXPECT_FALSE(LoadOptions(options, store, notifier));
  EXPECT_EQ(options.text(Option::subjectLength), "50");
  EXPECT_EQ(alerts.calls, (std::vector<std::string>{
                              "beep()", "optionBox(Value must be a number between 1 and 255)"}));
  EXPECT_EQ(store.values["trun"], "300");
  EXPECT_TRUE(notifier.shown.empty());
}

// An absent warnconv does not fail the load. The set ends with 1000 after one range message, the
// same outcome as setting an empty text.
TEST_F(LoadTest, AbsentFreeTextKeyDoesNotFail) {
  MemoryStore store(Without(With(kDefaultStore, "userfield0", "X-Mine:"), "warnconv"));
  EXPECT_FALSE(LoadOptions(options, store, notifier));
  EXPECT_EQ(options.text(Option::sizeWarningK), "1000");
  EXPECT_EQ(options.text(Option::userField0), "X-Mine:");
  EXPECT_EQ(alerts.boxes,
            std::vector<std::string>{"option: Value must be a number between 1 and 999999"});
  EXPECT_TRUE(store.writes.empty());
  EXPECT_TRUE(notifier.shown.empty());
}

// When saveonexit is False, saving writes only that key, so other changes such as the extension
// are not kept.
TEST(SaveTest, WithoutSaveOnExitOnlyThatKeyIsWritten) {
  OptionSet options;
  options.set(Option::fileExtension, "htm");
  MemoryStore store;
  SaveOptions(options, store);
  EXPECT_EQ(store.writes, (Entries{{"saveonexit", "False"}}));
}

// With saveonexit True every key is written in key order. The only differences from kDefaultStore
// are saveonexit and the header-end flags written as words.
TEST(SaveTest, WithSaveOnExitEveryKeyIsWrittenInExitForms) {
  OptionSet options;
  options.set(Option::saveSettingsOnExit, "True");
  MemoryStore store;
  SaveOptions(options, store);
  // The exit writes the header-end flags as words, unlike the default writer.
  Entries expected = With(With(With(kDefaultStore, "saveonexit", "True"), "statline", "True"),
                          "blankline", "False");
  EXPECT_EQ(store.writes, expected);
}

// Load, save and load again give equal sets, and the saved entries match the loaded store exactly,
// header-end words included.
TEST(SaveTest, SavedOptionsLoadBackUnchanged) {
  OptionSet options;
  MemoryStore changed(kChangedStore);
  RecordingNotifier notifier;
  ASSERT_FALSE(LoadOptions(options, changed, notifier));

  MemoryStore store;
  SaveOptions(options, store);
  EXPECT_EQ(store.writes, kChangedStore);

  OptionSet reloaded;
  EXPECT_FALSE(LoadOptions(reloaded, store, notifier));
  EXPECT_EQ(reloaded, options);
  EXPECT_TRUE(notifier.shown.empty());
}

}  // namespace
}  // namespace parlune
