// Reply links opened in a real browser (headless Chromium): a run writes
// replies whose file names hold "#", "%" and blanks into a directory whose
// name holds them too and a non-ASCII letter, and every link of the answered
// file must load its reply. Skipped where Chromium is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/run_fixture.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

std::string FindChromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (std::filesystem::exists(path)) return path;
  return "";
}

std::string Message(const std::string& sender, const std::string& subject,
                    const std::string& body) {
  return CrLf({"From " + sender + "@example.org Tue Mar  5 10:20:30 1996",
               "From: " + sender + " <" + sender + "@example.org>", "Subject: " + subject,
               "Status: RO", "", body});
}

// The first capture of `pattern` at each match in `html`.
std::vector<std::string> Captures(const std::string& html, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[1].str());
  return found;
}

// A page that loads each URL in a frame and, once all have loaded, writes
// what each frame shows ("FRAME i: text", or an error) into itself.
std::string ProbePage(const std::vector<std::string>& urls) {
  std::string page = "<html><body>\n";
  for (const auto& url : urls) page += "<iframe src=\"" + url + "\"></iframe>\n";
  page += R"(<pre id="out"></pre>
<script>
window.onload = function() {
  var out = [];
  var frames = document.getElementsByTagName('iframe');
  for (var i = 0; i < frames.length; i++) {
    var text;
    try { text = frames[i].contentDocument.body.innerText.replace(/\s+/g, ' ').trim(); }
    catch (e) { text = 'NOT LOADED'; }
    out.push('FRAME ' + i + ': ' + text + ' :END');
  }
  document.getElementById('out').textContent = out.join('\n');
};
</script>
</body></html>
)";
  return page;
}

std::string DumpDom(const std::string& chromium, const std::string& url) {
  std::string command = "timeout 120 '" + chromium +
                        "' --headless --no-sandbox --disable-gpu --allow-file-access-from-files "
                        "--virtual-time-budget=5000 --dump-dom '" +
                        url + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get()))
    out.append(buffer.data(), n);
  return out;
}

TEST(ReplyLinkInBrowser, EveryLinkLoadsItsReplyWhateverThePathHolds) {
  std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";

  RunFixture f;
  const std::string dest = f.temp.file("out #1 100% caf\xC3\xA9");
  std::filesystem::create_directory(dest);
  f.inputs.destinationDirectory = dest;
  f.options.set(Option::htmlOutput, "1");
  f.options.set(Option::threadReplies, "1");
  f.options.set(Option::fileExtension, "htm");
  f.addMailbox("a.mbx", Message("Ann", "Lunch #2 at 100%", "the question") +
                            Message("Bob", "Re: Lunch #2 at 100%", "answer-from-Bob") +
                            Message("Carl", "Re: Lunch #2 at 100%", "answer-from-Carl"));
  ASSERT_EQ(f.run(), RunResult::Completed);

  std::string answered;
  for (const auto& entry : std::filesystem::directory_iterator(dest))
    if (entry.path().filename().string().rfind("Lunch", 0) == 0)
      answered = ReadWholeFile(entry.path().string());
  std::vector<std::string> hrefs = Captures(answered, "href=\"(file://[^\"]*)\"");
  std::vector<std::string> shown = Captures(answered, "\" > ([^<]*)</a>");
  ASSERT_EQ(hrefs.size(), 2u) << answered;
  ASSERT_EQ(shown.size(), 2u) << answered;
  EXPECT_NE(shown[0].find("#2 at 100%"), std::string::npos) << shown[0];

  // The visible path, used as it is, is the link that did not open before.
  std::vector<std::string> urls = hrefs;
  urls.push_back("file://" + shown[0]);
  const std::string probe = f.temp.file("probe.html");
  WriteWholeFile(probe, ProbePage(urls));
  std::string dom = DumpDom(chromium, "file://" + probe);
  ASSERT_NE(dom.find("FRAME 0:"), std::string::npos) << "Chromium gave no page: " << dom;

  EXPECT_NE(dom.find("answer-from-Bob :END"), std::string::npos) << dom;
  EXPECT_NE(dom.find("answer-from-Carl :END"), std::string::npos) << dom;
  EXPECT_NE(dom.find("FRAME 2: NOT LOADED :END"), std::string::npos) << dom;
}

}  // namespace
}  // namespace parlune::test
