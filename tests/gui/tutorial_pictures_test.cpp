// The tutorial's pictures as the program draws them: scripts/tutorial_pictures.sh runs
// every script of docs/tutorial under Morvane6 offscreen into the build folder, and
// what it draws is what the pages show (the committed pictures) but for the clock
// stamp and the places of the contour labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <QColor>
#include <QImage>
#include <QString>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

namespace fs = std::filesystem;

fs::path root() { return fs::path(test_source_root()).parent_path(); }
fs::path tutorial() { return root() / "docs" / "tutorial"; }

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> pictures_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png") out.insert(e.path().filename().string());
  return out;
}

QImage load(const fs::path& p) { return QImage(QString::fromStdString(p.string())).convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(TutorialPictures, TheScriptDrawsWhatThePagesShow) {
  // The pictures the pages show.
  std::set<std::string> shown;
  static const std::regex picture(R"(!\[[^\]]*\]\(([A-Za-z0-9_]+\.png)\))");
  for (const fs::directory_entry& e : fs::directory_iterator(tutorial())) {
    if (e.path().extension() != ".md") continue;
    const std::string text = read(e.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), picture); it != std::sregex_iterator(); ++it)
      shown.insert((*it)[1].str());
  }
  EXPECT_GE(shown.size(), 5u);
  EXPECT_EQ(pictures_in(tutorial()), shown) << "a picture of docs/tutorial is shown by no page, or a shown one is not there";

  // Drawn again into the build folder, from nothing.
  const fs::path drawn = fs::absolute("tutorial-pictures");
  fs::remove_all(drawn);
  TempFolder home;
  program_run r = run_program("/bin/sh", {(root() / "scripts" / "tutorial_pictures.sh").string(), MORVANE6, drawn.string()},
                              home.path(), home.path(), {}, true, 120);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(pictures_in(drawn), shown) << r.output;

  for (const std::string& name : shown) {
    SCOPED_TRACE(name);
    const QImage committed = load(tutorial() / name), fresh = load(drawn / name);
    ASSERT_FALSE(committed.isNull());
    ASSERT_FALSE(fresh.isNull());
    ASSERT_EQ(fresh.size(), committed.size());
    EXPECT_EQ(fresh.width(), 640);
    int differing = 0, coloured = 0;
    for (int y = 0; y < fresh.height(); ++y)
      for (int x = 0; x < fresh.width(); ++x) {
        const QRgb a = fresh.pixel(x, y);
        differing += a != committed.pixel(x, y);
        const QColor c(a);
        coloured += c.saturation() > 60;
      }
    // The clock stamp and the contour labels move between runs: a few hundred pixels.
    // A changed field, mesh or plot moves thousands.
    EXPECT_LT(differing, fresh.width() * fresh.height() / 100)
        << "the program draws it otherwise now: scripts/tutorial_pictures.sh build/gui/Morvane6 redraws the pages' pictures";
    // A picture of a plot, not a blank page.
    EXPECT_GT(coloured, 300);
  }
}
