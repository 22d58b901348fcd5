// The archive in a real browser, after its folder was moved: headless
// Chromium opens the destination's index.htm, both index pages and every
// message page, follows every link into the folder (navigation lines,
// reply links, saved parts), checks that every image the program wrote
// loaded (so the security policy blocked nothing of its own) and that no
// page asked for anything outside the folder. A decoded page's text is
// measured too: columns aligned with spaces line up, long lines wrap.
// Skipped, with a message, where Chromium is not installed (Debian package
// chromium).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/engine/file_uri.h"
#include "support/headless_browser.h"
#include "support/run_fixture.h"

namespace parlune {
namespace {

namespace fs = std::filesystem;
using test::Browser;
using test::RunHarness;
using test::WriteWholeFile;

// Loads each page in a frame, then each link that stays in the folder in a
// frame of its own; reports links that reach no readable page, images that
// did not load, and resources from outside the folder; then a summary.
constexpr const char* kHarness = R"(<!DOCTYPE html><html><body><pre id="out"></pre>
<script>
const out = document.getElementById('out');
const base = location.href.substring(0, location.href.lastIndexOf('/') + 1);
function load(src) {
  const f = document.createElement('iframe');
  const loaded = new Promise(r => { f.onload = r; });
  f.src = src;
  document.body.appendChild(f);
  return loaded.then(() => f);
}
(async () => {
  let links = 0, images = 0;
  for (const page of PAGES) {
    const frame = await load(page);
    const doc = frame.contentDocument;
    if (!doc || !doc.title) { out.textContent += 'unreadable page ' + page + '\n'; continue; }
    for (const img of doc.querySelectorAll('img')) {
      if (!img.complete) await new Promise(r => { img.onload = img.onerror = r; });
      ++images;
      if (img.naturalWidth === 0) out.textContent += 'image not shown ' + img.src + '\n';
    }
    for (const entry of frame.contentWindow.performance.getEntriesByType('resource'))
      if (!entry.name.startsWith(base)) out.textContent += 'outside ' + entry.name + '\n';
    for (const a of doc.querySelectorAll('a')) {
      if (!a.href.startsWith('file:')) continue;
      if (!a.href.startsWith(base)) { out.textContent += 'leaves the folder ' + a.href + '\n'; continue; }
      ++links;
      const target = await load(a.href);
      let ok = false;
      try {
        const d = target.contentDocument;
        ok = d !== null && (d.title !== '' || d.contentType.startsWith('image/'));
      } catch (e) {}
      if (!ok) out.textContent += 'broken ' + page + ' -> ' + a.getAttribute('href') + '\n';
      target.remove();
    }
    frame.remove();
  }
  out.textContent += 'links ' + (links > 0 ? 'followed' : 'none') + ', images ' + images + '\n';
  out.textContent += 'DONE\n';
})();
</script></body></html>)";

// A 1x1 PNG.
constexpr const char* kDotPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg"
    "==";

std::string ListMailbox() {
  auto message = [](const std::string& subject, const std::string& time,
                    std::vector<std::string> fields, std::vector<std::string> body) {
    std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                                      "Subject: " + subject,
                                      "Date: Tue, 5 Mar 1996 " + time + " -0500"};
    lines.insert(lines.end(), fields.begin(), fields.end());
    lines.push_back("");
    lines.insert(lines.end(), body.begin(), body.end());
    return test::CrLf(lines);
  };
  return message("Plan #1 100%", "10:00:00", {"Message-ID: <a@l>"},
                 {"See https://example.org/plan, or <http://example.org/x>."}) +
         message("Re: Plan #1 100%", "11:00:00",
                 {"Message-ID: <b@l>", "In-Reply-To: <a@l>", "MIME-Version: 1.0",
                  "Content-Type: multipart/mixed; boundary=\"XX\""},
                 {"--XX", "Content-Type: text/plain", "",
                  "A picture, and <img src=\"http://example.org/t.png\">", "--XX",
                  "Content-Type: image/png; name=\"dot.png\"", "Content-Transfer-Encoding: base64",
                  "", kDotPng, "--XX--"}) +
         message("Other caf\xC3\xA9", "12:00:00", {"Message-ID: <c@l>"}, {"body"}) +
         message("Re: Plan #1 100%", "13:00:00", {"Message-ID: <d@l>", "References: <a@l> <b@l>"},
                 {"body"});
}

TEST(ArchiveInBrowser, EveryLinkAndImageWorksAfterTheFolderIsMoved) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed: browser archive test skipped";
  test::RunFixture run;
  run.options.setOn(Option::indexPages, true);
  run.options.setOn(Option::decodeMime, true);
  run.options.setOn(Option::threadReplies, true);
  run.options.setOn(Option::readOnlyFiles, false);
  run.options.set(Option::htmlOutput, "1");
  run.options.set(Option::fileExtension, "htm");
  run.addMailbox("list #2.mbx", ListMailbox());
  ASSERT_EQ(run.run(), RunResult::Completed);

  const std::string moved = run.temp.file("moved archive %41");
  fs::rename(run.destDir, moved);
  std::string pages;
  std::size_t count = 0;
  for (const auto& e : fs::directory_iterator(moved)) {
    const std::string name = e.path().filename();
    if (!name.ends_with(".htm")) continue;
    pages += (pages.empty() ? "'" : ", '") + PercentEncoded(name) + "'";
    ++count;
  }
  ASSERT_EQ(count, 4u + 3u);  // four messages, two index pages, index.htm
  std::string harness = kHarness;
  harness.replace(harness.find("PAGES"), 5, "[" + pages + "]");
  WriteWholeFile(moved + "/harness.html", harness);
  EXPECT_EQ(RunHarness(moved + "/harness.html", run.temp.file("profile"), 20000),
            "links followed, images 1\nDONE\n");
}

// Measures the decoded text block of one page: the x of every "|" in it
// (each on a line of its own), whether any text runs past the block's
// width, and whether its font is as large as the page's.
constexpr const char* kTextHarness = R"(<!DOCTYPE html><html><body><pre id="out"></pre>
<script>
const out = document.getElementById('out');
const f = document.createElement('iframe');
f.style.width = '480px';
f.onload = () => {
  const doc = f.contentDocument;
  const block = doc.querySelector('.body');
  if (!block) { out.textContent = 'no text block\n'; return; }
  const xs = new Set(), ys = new Set();
  let bars = 0;
  const walker = doc.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    for (let i = node.data.indexOf('|'); i >= 0; i = node.data.indexOf('|', i + 1)) {
      const range = doc.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      ++bars;
      xs.add(Math.round(r.left));
      ys.add(Math.round(r.top));
    }
  }
  const style = f.contentWindow.getComputedStyle;
  out.textContent = 'bars ' + bars + ' on ' + ys.size + ' lines at ' + xs.size + ' x\n' +
      (block.scrollWidth > block.clientWidth ? 'overflows' : 'wraps') + '\n' +
      (style(block).fontSize === style(doc.body).fontSize ? 'font as the page' :
       'font ' + style(block).fontSize + ' in ' + style(doc.body).fontSize) + '\n';
};
f.src = 'PAGE';
document.body.appendChild(f);
</script></body></html>)";

// A table aligned with spaces, a tab, letters of very different widths and
// one long word: only a block that keeps spaces, in a font whose letters
// are all as wide, puts the bars one above the other; and the long word
// must wrap, not widen the page.
TEST(ArchiveInBrowser, DecodedTextKeepsColumnsAlignedAndWraps) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed: browser archive test skipped";
  test::RunFixture run;
  run.options.setOn(Option::decodeMime, true);
  run.options.setOn(Option::readOnlyFiles, false);
  run.options.set(Option::htmlOutput, "1");
  run.options.set(Option::fileExtension, "htm");
  run.addMailbox("table.mbx",
                 test::CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                             "Subject: Table", "", "Name    | Size", "iiii    | 1", "WWWWWWWW| 22",
                             "\t| tab", "  i  i  | two  spaces", std::string(300, 'x'), ""}));
  ASSERT_EQ(run.run(), RunResult::Completed);
  ASSERT_TRUE(fs::exists(run.destDir + "/Table(Ann).htm"));
  std::string harness = kTextHarness;
  harness.replace(harness.find("PAGE"), 4, PercentEncoded("Table(Ann).htm"));
  WriteWholeFile(run.destDir + "/harness.html", harness);
  EXPECT_EQ(RunHarness(run.destDir + "/harness.html", run.temp.file("profile"), 5000),
            "bars 5 on 5 lines at 1 x\nwraps\nfont as the page\n");
}

}  // namespace
}  // namespace parlune
