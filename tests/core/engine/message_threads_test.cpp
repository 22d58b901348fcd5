// Threads from message identifiers, checked against hand-worked fixtures
// (broken References, missing parents, loops, duplicates) and, on generated
// mailing lists, against a plain model: follow the known links upwards until
// a message that is in the mailbox.
#include "core/engine/message_threads.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/engine/thread_headers.h"

namespace parlune {
namespace {

constexpr std::size_t kRoot = kNoParent;

struct Message {
  std::string id;
  std::vector<std::string> references;
  std::string subject = "Subject: x";
};

std::vector<std::size_t> Parents(const std::vector<Message>& messages) {
  std::vector<ThreadKeys> keys;
  for (const Message& m : messages) keys.push_back({m.id, m.references});
  std::vector<ThreadInput> inputs;
  for (std::size_t i = 0; i < messages.size(); ++i)
    inputs.push_back({&keys[i], messages[i].subject});
  return ThreadParents(inputs);
}

// No message stands above itself.
bool IsForest(const std::vector<std::size_t>& parents) {
  for (std::size_t i = 0; i < parents.size(); ++i) {
    std::size_t steps = 0;
    for (std::size_t p = parents[i]; p != kRoot; p = parents[p])
      if (++steps > parents.size()) return false;
  }
  return true;
}

struct Case {
  const char* name;
  std::vector<Message> messages;
  std::vector<std::size_t> parents;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ThreadParentsCase : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadParentsCase, PlacesEachMessage) {
  const Case& c = GetParam();
  std::vector<std::size_t> parents = Parents(c.messages);
  EXPECT_EQ(parents, c.parents);
  EXPECT_TRUE(IsForest(parents));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ThreadParentsCase,
    ::testing::Values(
        Case{"chain_out_of_order", {{"c", {"a", "b"}}, {"a", {}}, {"b", {"a"}}}, {2, kRoot, 1}},
        Case{"missing_parent_is_passed_over",
             {{"a", {}}, {"c", {"a", "b"}}, {"d", {"a", "b"}}},
             {kRoot, 0, 0}},
        Case{"missing_root_leaves_roots", {{"b", {"a"}}, {"c", {"a"}}}, {kRoot, kRoot}},
        Case{"in_reply_to_only_is_a_one_long_chain",
             {{"a", {}}, {"b", {"a"}}, {"c", {"b"}}},
             {kRoot, 0, 1}},
        // A later list that contradicts an earlier link does not move a
        // missing container, but the message's own last reference decides.
        Case{"broken_references_own_parent_wins",
             {{"a", {}}, {"x", {}}, {"m", {"a", "b"}}, {"n", {"x", "b"}}, {"b", {"x"}}},
             {kRoot, kRoot, 4, 4, 1}},
        Case{"two_messages_naming_each_other", {{"a", {"b"}}, {"b", {"a"}}}, {1, kRoot}},
        Case{"three_long_loop", {{"a", {"c"}}, {"b", {"a"}}, {"c", {"b"}}}, {2, 0, kRoot}},
        Case{"loop_inside_one_references_list", {{"a", {}}, {"b", {"a", "b2", "a"}}}, {kRoot, 0}},
        Case{
            "duplicate_id_first_holds_it", {{"a", {}}, {"a", {}}, {"b", {"a"}}}, {kRoot, kRoot, 0}},
        Case{"duplicate_reply_hangs_on_its_own_parent",
             {{"a", {}}, {"b", {"a"}}, {"b", {"a"}}, {"c", {"a", "b"}}},
             {kRoot, 0, 0, 1}},
        Case{"no_identifiers_at_all",
             {{"", {}, "Subject: Lunch"}, {"", {}, "Subject: Re: Lunch"}},
             {kRoot, 0}},
        // Subjects only for a message that names nothing it answers.
        Case{"subject_not_used_when_references_given",
             {{"a", {}, "Subject: Lunch"}, {"b", {"zz"}, "Subject: Re: Lunch"}},
             {kRoot, kRoot}},
        Case{"subject_link_that_would_close_a_loop_is_left_out",
             {{"a", {}, "Subject: Re: Lunch"}, {"b", {"a"}, "Subject: Lunch"}},
             {kRoot, 0}},
        Case{"a_message_without_references_keeps_a_parent_others_name",
             {{"p", {}}, {"a", {}, "Subject: Re: x"}, {"c", {"p", "a"}}},
             {kRoot, 0, 1}}),
    [](const auto& param) { return std::string(param.param.name); });

// The model: every pair of neighbours in any References list is a link,
// the first statement of a child's parent standing, the message's own last
// reference overriding; walking up, the first identifier held by a message
// (its first holder) is the parent. Generated data has no conflicts, so
// the model needs no loop rules.
std::vector<std::size_t> ModelParents(const std::vector<Message>& messages) {
  std::map<std::string, std::string> up;
  for (const Message& m : messages)
    for (std::size_t k = 0; k + 1 < m.references.size(); ++k)
      up.emplace(m.references[k + 1], m.references[k]);
  for (const Message& m : messages)
    if (!m.references.empty()) up[m.id] = m.references.back();
  std::map<std::string, std::size_t> holder;
  for (std::size_t i = 0; i < messages.size(); ++i) holder.emplace(messages[i].id, i);
  std::vector<std::size_t> parents;
  for (const Message& m : messages) {
    std::size_t parent = kRoot;
    for (auto link = up.find(m.id); link != up.end(); link = up.find(link->second)) {
      if (auto held = holder.find(link->second); held != holder.end()) {
        parent = held->second;
        break;
      }
    }
    parents.push_back(parent);
  }
  return parents;
}

// A list archive: replies to random earlier messages, References cut to
// their last few identifiers or given as In-Reply-To only, some messages
// never arrived, the rest in a shuffled order.
std::vector<Message> GeneratedArchive(std::mt19937& random, std::size_t count) {
  std::vector<std::vector<std::string>> chains;
  std::vector<Message> all;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = "m" + std::to_string(i) + "@list";
    std::vector<std::string> chain;
    if (i > 0 && random() % 5 != 0) chain = chains[random() % i];
    Message m{id, chain};
    if (m.references.size() > 3 && random() % 2 == 0)
      m.references.erase(m.references.begin(), m.references.end() - 3);
    chain.push_back(id);
    chains.push_back(chain);
    all.push_back(m);
  }
  std::vector<Message> kept;
  for (Message& m : all)
    if (random() % 6 != 0) kept.push_back(std::move(m));
  std::shuffle(kept.begin(), kept.end(), random);
  return kept;
}

TEST(ThreadParents, AgreesWithTheModelOnGeneratedArchives) {
  std::mt19937 random(26);
  for (int round = 0; round < 200; ++round) {
    std::vector<Message> archive = GeneratedArchive(random, 1 + random() % 60);
    std::vector<std::size_t> parents = Parents(archive);
    ASSERT_EQ(parents, ModelParents(archive)) << "round " << round;
    EXPECT_TRUE(IsForest(parents));
  }
}

// Identifiers drawn from a small pool make loops, duplicates and
// contradictions of every kind: the result stays a forest and a message's
// parent is always one its headers lead to.
TEST(ThreadParents, HostileHeadersStillGiveAForest) {
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    std::vector<Message> messages(1 + random() % 12);
    for (Message& m : messages) {
      m.id = "i" + std::to_string(random() % 8);
      for (std::size_t k = random() % 5; k > 0; --k)
        m.references.push_back("i" + std::to_string(random() % 8));
      std::erase(m.references, m.id);
    }
    std::vector<std::size_t> parents = Parents(messages);
    ASSERT_TRUE(IsForest(parents)) << "round " << round;
    std::set<std::string> named;
    for (const Message& m : messages) named.insert(m.references.begin(), m.references.end());
    for (std::size_t i = 0; i < parents.size(); ++i) {
      if (parents[i] == kRoot) continue;
      EXPECT_TRUE(named.count(messages[parents[i]].id)) << round;
    }
  }
}

// A long reply chain is neither quadratic nor deep recursion.
TEST(ThreadParents, LongChainHangsEachMessageOnTheOneBefore) {
  std::vector<Message> chain;
  for (std::size_t i = 0; i < 20000; ++i)
    chain.push_back({"c" + std::to_string(i), i == 0 ? std::vector<std::string>{}
                                                     : std::vector<std::string>{chain.back().id}});
  std::vector<std::size_t> parents = Parents(chain);
  for (std::size_t i = 1; i < chain.size(); ++i) ASSERT_EQ(parents[i], i - 1);
  EXPECT_EQ(parents[0], kRoot);
}

// The keys are kept as one string: what goes in comes out, an empty own
// identifier and an empty list of references included.
TEST(ThreadKeysKept, GiveBackWhatTheyWereMadeOf) {
  struct KeysCase {
    std::string id;
    std::vector<std::string> references;
  };
  const KeysCase cases[] = {{"", {}},
                            {"c@x", {}},
                            {"", {"a@x"}},
                            {"c@x", {"a@x", "b@x"}},
                            {"c@x", {"a@x", "a@x", "b.very.long.identifier@example.org"}}};
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.id + " <- " + std::to_string(c.references.size()));
    const ThreadKeys keys(c.id, c.references);
    EXPECT_EQ(keys.messageId(), c.id);
    EXPECT_EQ(keys.hasReferences(), !c.references.empty());
    const std::vector<std::string_view> references = keys.references();
    EXPECT_EQ(std::vector<std::string>(references.begin(), references.end()), c.references);
  }
  EXPECT_EQ(ThreadKeys(), ThreadKeys("", {}));
  EXPECT_NE(ThreadKeys("a@x", {"b@x"}), ThreadKeys("", {"a@x", "b@x"}));
}

struct HeaderCase {
  const char* name;
  std::vector<std::string> lines;
  ThreadKeys keys;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class ThreadHeaderCase : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ThreadHeaderCase, ReadsTheKeys) {
  MessageRecord message;
  for (const std::string& line : GetParam().lines) ExamineThreadHeaderLine(message, line);
  EXPECT_EQ(ThreadKeysOf(message.threadFields), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ThreadHeaderCase,
    ::testing::Values(
        HeaderCase{"folded_references_any_case",
                   {"Message-Id: <c@x>", "references: <a@x>", "\t<b@x>", "Subject: s"},
                   {"c@x", {"a@x", "b@x"}}},
        HeaderCase{"in_reply_to_when_no_references",
                   {"Message-ID: <c@x>", "In-Reply-To: <b@x> (Ann's message of Monday)"},
                   {"c@x", {"b@x"}}},
        HeaderCase{"references_win_over_in_reply_to",
                   {"In-Reply-To: <z@x>", "References: <a@x> <b@x>", "Message-ID: <c@x>"},
                   {"c@x", {"a@x", "b@x"}}},
        HeaderCase{"fields_of_the_body_do_not_count",
                   {"Message-ID: <c@x>", "", "References: <a@x>"},
                   {"c@x", {}}},
        HeaderCase{"first_field_counts_and_self_reference_is_dropped",
                   {"Message-ID: <c@x>", "Message-ID: <d@x>", "References: <c@x> <a@x>"},
                   {"c@x", {"a@x"}}},
        HeaderCase{"identifier_without_brackets_and_an_id_split_by_folding",
                   {"Message-ID: c@x", "References: <a@", " x> junk <>"},
                   {"c@x", {"a@x"}}},
        HeaderCase{"unfolded_continuation_after_another_field_is_not_taken",
                   {"References: <a@x>", "X-Other: y", " <b@x>"},
                   {"", {"a@x"}}},
        HeaderCase{"empty_brackets_before_the_identifier",
                   {"Message-ID: <> < c@x >", "References: <a@x> <a@x> <c@xy>"},
                   {"c@x", {"a@x", "a@x", "c@xy"}}},
        HeaderCase{"references_naming_only_the_message_itself_leave_in_reply_to_out",
                   {"Message-ID: <c@x>", "References: <c@x>", "In-Reply-To: <b@x>"},
                   {"c@x", {}}},
        HeaderCase{"in_reply_to_gives_only_its_first_identifier",
                   {"Message-ID: <c@x>", "In-Reply-To: <c@x> <b@x>"},
                   {"c@x", {}}},
        HeaderCase{"no_identifier_anywhere", {"Subject: s", "In-Reply-To: Ann's mail"}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ZoneMinutesOf, ReadsNumericAndNamedZones) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {" Tue, 5 Mar 1996 10:20:30 +0000", 0},
      {" Tue, 5 Mar 1996 10:20:30 -0430  ", -270},
      {" Tue, 5 Mar 1996 10:20:30 +1345", 825},
      {" Tue, 5 Mar 1996 10:20:30 EDT", -240},
      {" Tue, 5 Mar 1996 10:20:30 GMT", 0},
      {" Tue, 5 Mar 1996 10:20:30", std::nullopt},
      {" Tue, 5 Mar 1996 10:20:30 +01x0", std::nullopt},
      {"", std::nullopt},
      {"+0100", 60}};
  for (const auto& [date, minutes] : cases) EXPECT_EQ(ZoneMinutesOf(date), minutes) << date;
}

}  // namespace
}  // namespace parlune
