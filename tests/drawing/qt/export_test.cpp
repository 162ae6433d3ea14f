// Raster export: formats as an independent reader sees them, sizes, names, the label
// list of a page without grid, and failures reported to the user.
#include <filesystem>
#include <string>

#include "drawing/qt/qt_fixture.h"
#include "support/image_tools.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {
// Exports pages through qplaylist::exporteps and reads the files back with identify for format and
// size, and with QImage for single pixels. The constructor puts a red rectangle on the plot list
// and leaves the other two empty; fill_list also swaps, so the lists are ready to replay. The
// fixture records messages to the user: a good export leaves none, a failed one a warning.
struct Page {
  drawlist plot, grid, label;
  Page() {
    fill_list(plot, [](drawlist& l) {
      l.color(2, 1, 0);
      l.rect(srect{{0.1f, 0.1f, 0.3f, 0.3f}}, DLrectfill);
    });
  }
};

class RasterExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before fonts and painting are used; the first call creates
    // it and later ones return the same.
    qt_app();
    // A skip in SetUp applies to each test of the fixture, including those that never run
    // identify.
    if (!std::filesystem::exists("/usr/bin/identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  }
  TempFolder folder;
  RecordingFrontend front;
};

TEST_F(RasterExport, EachTypeIsWrittenInItsFormatAtTheSizeAsked) {
  struct Case {
    int type;
    const char* file;
    int width, height;
    const char* seen;
  } cases[] = {{1, "plot.png", 1024, 768, "PNG 1024 768 8"},
               {2, "plot.ppm", 1024, 768, "PPM 1024 768 8"},
               {3, "plot.xpm", 640, 480, "XPM 640 480 8"},
               {0, "plot.bmp", 640, 480, "BMP3 640 480 8"},
               {4, "plot4.bmp", 640, 480, "BMP3 640 480 8"}};
  for (const Case& c : cases) {
    Page page;
    // The cut is made on the bare file name, because the folder's path may contain dots too. The
    // export then has to add the extension itself.
    std::string base = folder.file(std::string(c.file).substr(0, std::string(c.file).find('.')));
    qplaylist q(6);
    EXPECT_TRUE(q.exporteps(base.c_str(), c.type, c.width, c.height, &page.plot, &page.grid, &page.label));
    EXPECT_EQ(identify(folder.file(c.file)), c.seen) << c.file;
  }
  EXPECT_TRUE(front.messages_copy().empty());
}

TEST_F(RasterExport, PictureIsThePageOnWhite) {
  Page page;
  qplaylist q(6);
  std::string name = folder.file("page");
  ASSERT_TRUE(q.exporteps(name.c_str(), 1, 640, 480, &page.plot, &page.grid, &page.label));
  QImage image(QString::fromStdString(name + ".png"));
  ASSERT_FALSE(image.isNull());
  save_screenshot(image, "qt_export_page");
  // The rectangle's centre is at 0.2, 0.2: 0.2 * 640 = 128 across and (1 - 0.2) * 480 = 384 down.
  EXPECT_EQ(rgb_at(image, 128, 384), 0xFF0000u);  // centre of the rectangle, y counted down
  EXPECT_EQ(rgb_at(image, 400, 100), 0xFFFFFFu);
}

TEST_F(RasterExport, ExtensionIsAddedUnlessTheNameHoldsItInAnyCase) {
  struct Case {
    const char* name;
    int type;
    // Only the part after the last slash is searched, so a folder called d.png does not count,
    // while ".png" in the middle of a.png.b does. An unknown type such as 9 falls back to bmp.
    const char* path;
  } cases[] = {{"plot", 1, "plot.png"},   {"PLOT.PNG", 1, "PLOT.PNG"}, {"a.png.b", 1, "a.png.b"},
               {"plot", 2, "plot.ppm"},   {"plot", 3, "plot.xpm"},     {"plot", 9, "plot.bmp"},
               {"plot.png", 0, "plot.png.bmp"}, {"d.png/plot", 1, "d.png/plot.png"},
               {"d.png/PLOT.PNG", 1, "d.png/PLOT.PNG"}};
  for (const Case& c : cases) EXPECT_EQ(qplaylist::export_name(c.name, c.type).toStdString(), c.path) << c.name;
}

TEST_F(RasterExport, LabelsAreDrawnWhenTheGridListIsEmpty) {
  Page page;
  fill_list(page.label, [](drawlist& l) {
    l.color(2, 1, 0);
    l.rect(srect{{0, 0, 1, 1}}, DLrectfill);
  });
  qplaylist q(6);
  std::string name = folder.file("labels");
  ASSERT_TRUE(q.exporteps(name.c_str(), 1, 1000, 1000, &page.plot, &page.grid, &page.label));
  QImage image(QString::fromStdString(name + ".png"));
  // The label rectangle covers x 0.67..0.97 and y 0.1..0.93 of the image.
  EXPECT_EQ(rgb_at(image, 820, 500), 0xFF0000u);
  // This point lies between the plot's rectangle, which ends at x 0.3, and the label area, so it
  // stays white.
  EXPECT_EQ(rgb_at(image, 500, 500), 0xFFFFFFu);
}

TEST_F(RasterExport, FailureIsReportedAndLeavesNoFile) {
  Page page;
  qplaylist q(6);
  std::string missing = folder.file("no/such/folder/plot");
  EXPECT_FALSE(q.exporteps(missing.c_str(), 1, 640, 480, &page.plot, &page.grid, &page.label));
  // The folder exists here, but a picture of 0 by 0 cannot be written, which fails by another
  // route than the missing folder.
  EXPECT_FALSE(q.exporteps(folder.file("empty").c_str(), 1, 0, 0, &page.plot, &page.grid, &page.label));
  auto messages = front.messages_copy();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.kind, "warning");
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text, "Export Failed!");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("empty.png")));
  // An empty folder also rules out a temporary file left under some other name.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}
}  // namespace
