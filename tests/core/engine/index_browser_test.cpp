// The index page in a real browser: headless Chromium follows every link of
// pages whose file names (and destination path) hold "#", "%", blanks and
// non-ASCII bytes, and must reach the very file each link names. Skipped,
// with a message, where Chromium is not installed (Debian package chromium).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/engine/index_page.h"
#include "support/headless_browser.h"
#include "support/run_fixture.h"

namespace parlune {
namespace {

namespace fs = std::filesystem;
using test::Browser;
using test::ReadWholeFile;
using test::RunHarness;
using test::WriteWholeFile;

// Loads each index page in a frame and each of its links in a frame of its
// own, then lists "link text=title of the page reached" (or "unreadable").
constexpr const char* kHarness = R"(<!DOCTYPE html><html><body><pre id="out"></pre>
<script>
const out = document.getElementById('out');
function load(src) {
  const f = document.createElement('iframe');
  const loaded = new Promise(r => { f.onload = r; });
  f.src = src;
  document.body.appendChild(f);
  return loaded.then(() => f);
}
(async () => {
  for (const page of PAGES) {
    const index = await load(page);
    for (const a of index.contentDocument.querySelectorAll('a')) {
      const target = await load(a.href);
      let title;
      try { title = target.contentDocument.title; } catch (e) { title = 'unreadable'; }
      out.textContent += a.textContent + '=' + title + '\n';
    }
  }
  out.textContent += 'DONE\n';
})();
</script></body></html>)";

TEST(IndexPageInBrowser, EveryLinkOpensTheFileItNames) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed: browser link test skipped";
  test::TempDir temp;
  const std::string dest = temp.file("dest #1 %41 caf\xE9");
  fs::create_directory(dest);

  // A run's own page: names with "#" and "%" as the engine makes them.
  test::RunFixture run;
  run.inputs.destinationDirectory = dest;
  run.options.setOn(Option::indexPages, true);
  run.options.setOn(Option::readOnlyFiles, false);
  run.options.set(Option::htmlOutput, "1");
  run.options.set(Option::fileExtension, "htm");
  std::string box;
  for (const char* subject : {"Hash #1", "100% sure", "50%41 off"})
    box += test::CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                       std::string("Subject: ") + subject, "", "body"});
  run.addMailbox("in.mbx", box);
  ASSERT_EQ(run.run(), RunResult::Completed);

  // A page over files whose names hold non-ASCII bytes, UTF-8 and not.
  std::vector<IndexEntry> entries;
  int n = 0;
  for (const char* name : {"caf\xC3\xA9 #2.htm", "na\xEFve %.htm", "a&b=c;d?.htm"}) {
    std::string marker = "file " + std::to_string(++n);
    WriteWholeFile(dest + "/" + name, "<title>" + marker + "</title>");
    IndexEntry e;
    e.fileName = name;
    e.subject = marker;
    entries.push_back(e);
  }
  WriteWholeFile(dest + "/made.index.htm", RenderIndexPage("made", entries, {}, "now"));
  WriteWholeFile(dest + "/made.dates.htm",
                 RenderDatesPage("made", entries, {}, "now", IndexPageNames::of("made")));

  // Each page's first link leads to the other page of its mailbox.
  std::string harness = kHarness;
  harness.replace(harness.find("PAGES"), 5,
                  "['in.mbx.index.htm', 'in.mbx.dates.htm', 'made.index.htm']");
  WriteWholeFile(dest + "/harness.html", harness);
  EXPECT_EQ(RunHarness(dest + "/harness.html", temp.file("profile"), 8000),
            "Messages by date=in.mbx: by date\n"
            "Hash #1=Subject: Hash #1\n"
            "100% sure=Subject: 100% sure\n"
            "50%41 off=Subject: 50%41 off\n"
            "Messages by thread=in.mbx: index\n"
            "Hash #1=Subject: Hash #1\n"
            "100% sure=Subject: 100% sure\n"
            "50%41 off=Subject: 50%41 off\n"
            "Messages by date=made: by date\n"
            "file 1=file 1\n"
            "file 2=file 2\n"
            "file 3=file 3\n"
            "DONE\n");
}

}  // namespace
}  // namespace parlune
