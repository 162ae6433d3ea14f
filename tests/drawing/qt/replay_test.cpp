// Screen replay: pixels of filled shapes, text, clips and pens; busy lists, the wrong thread
// and unsupported commands.
#include <string>

#include "drawing/task_loop.h"
#include "drawing/qt/qt_fixture.h"
#include "support/raised.h"

namespace {
// Records short display lists, replays them into small Qt images and judges the outcome by pixels,
// pixel counts or the text of a raised error. List coordinates run from 0 to 1 with y upward,
// while image rows count downward, so expected rows are mirrored. A replay raises when the list
// carries a busy mark or when it runs on another thread, and the list must come out with its busy
// mark unchanged. Tests that need the image after an error paint into a QImage of their own.
constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0x000000;

srect frect(float x0, float y0, float x1, float y1) { return srect{{x0, y0, x1, y1}}; }

TEST(QtReplay, FilledRectangleTakesItsPaletteColourAtItsMappedPlace) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(2, 1, 0);
    l.rect(frect(0.25f, 0.25f, 0.75f, 0.75f), DLrectfill);
  });
  QImage image = replayed(list, 200, 100);
  save_screenshot(image, "qt_replay_rectfill");
  EXPECT_EQ(rgb_at(image, 100, 50), kRed);
  EXPECT_EQ(rgb_at(image, 10, 10), kWhite);
  EXPECT_EQ(rgb_at(image, 190, 90), kWhite);
  // Device corners 50..150 and 25..75: y counts down from the top.
  EXPECT_EQ(rgb_at(image, 52, 27), kRed);
  // Checked pixels lie two or more away from the edges at 50 and 25, so rounding at an edge does
  // not decide the result.
  EXPECT_EQ(rgb_at(image, 48, 50), kWhite);
  EXPECT_EQ(rgb_at(image, 100, 23), kWhite);
}

TEST(QtReplay, ViewRectanglePlacesTheListInItsShareOfTheDevice) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(2, 1, 0);
    l.rect(frect(0, 0, 1, 1), DLrectfill);
  });
  // The view covers the upper right quarter: on 200 x 100 that is columns 100 to 200 and rows 0 to
  // 50. Pixel (150, 25) lies inside, (50, 25) to its left and (150, 75) below it.
  QImage image = replayed(list, 200, 100, dbox{{0.5, 0.5, 1, 1}});
  EXPECT_EQ(rgb_at(image, 150, 25), kRed);
  EXPECT_EQ(rgb_at(image, 50, 25), kWhite);
  EXPECT_EQ(rgb_at(image, 150, 75), kWhite);
}

TEST(QtReplay, PaletteIndexBeyondThePaletteIsBlack) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(250, 1, 0);
    l.rect(frect(0.25f, 0.25f, 0.75f, 0.75f), DLrectfill);
  });
  // Black, not the white background, shows that the rectangle was still filled.
  EXPECT_EQ(rgb_at(replayed(list, 100, 100), 50, 50), kBlack);
}

TEST(QtReplay, TextLeavesDarkPixels) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.txfont(0, 10, 0, 0);
    l.txcolor(0);
    l.moveto(spoint{0.1f, 0.5f});
    l.text("Heat flow");
  });
  QImage image = replayed(list, 400, 300);
  save_screenshot(image, "qt_replay_text");
  // A lower bound, since the exact count depends on the fonts installed and on how glyph edges are
  // smoothed.
  EXPECT_GT(dark_pixels(image), 20);
}

// The editor writes scripts in UTF-8: a title of one was drawn byte by byte as Latin-1
// letters (Wärme as WÃ¤rme). The Latin-1 text of older scripts reads as it did.
TEST(QtReplay, TextShowsTheLettersOfAUtf8OrALatin1Script) {
  // Both encodings go through the same commands, so two pictures can differ by their letters alone
  // and whole images may be compared.
  auto picture = [](const char* text) {
    drawlist list;
    fill_list(list, [&](drawlist& l) {
      l.txfont(0, 10, 0, 0);
      l.txcolor(0);
      l.moveto(spoint{0.1f, 0.5f});
      l.text(text);
    });
    return replayed(list, 400, 300);
  };
  QImage latin1 = picture("W\xe4rme \xb5m");
  save_screenshot(picture("W\xc3\xa4rme \xc2\xb5m"), "qt_replay_utf8_text");
  EXPECT_TRUE(picture("W\xc3\xa4rme \xc2\xb5m") == latin1);
  // Control: without it the test would also pass if text were not drawn or if accented letters
  // lost their marks.
  EXPECT_FALSE(picture("Warme um") == latin1);
}

// A font command that names no usable font keeps the one in use.
TEST(QtReplay, FontWithoutFamilyOrSizeKeepsTheFontInUse) {
  // A negative family leaves the second font command out, which gives the reference picture in the
  // first font.
  auto picture = [](int family, int divisor) {
    drawlist list;
    fill_list(list, [&](drawlist& l) {
      l.txfont(0, 12, 0, 0);
      if (family >= 0) l.txfont(family, divisor, 0, 0);
      l.txcolor(0);
      l.moveto(spoint{0.1f, 0.5f});
      l.text("Temperature");
    });
    return replayed(list, 400, 300);
  };
  QImage plain = picture(-1, 0);
  // The first two cases pair a size number other than zero with an unusable family; the last pairs
  // family 0, which works above, with size number 0.
  struct Case {
    int family, divisor;
  } cases[] = {{3, 40}, {7, 5}, {0, 0}};
  for (const Case& c : cases) EXPECT_TRUE(picture(c.family, c.divisor) == plain) << c.family << " " << c.divisor;
  // Control: a usable second command does change the picture, so the equalities above are not due
  // to font commands being ignored.
  EXPECT_FALSE(picture(0, 40) == plain);
}

TEST(QtReplay, ClipWindowIsOnePixelWiderAndHigherThanItsPixelForm) {
  auto clipped = [](bool pixel_form) {
    drawlist list;
    fill_list(list, [&](drawlist& l) {
      // 100 x 100 device: the float corners map to (20, 40) and (60, 80).
      if (pixel_form)
        l.clipwinp(lrect{{20, 40, 60, 80}});
      else
        l.clipwin(frect(0.2f, 0.2f, 0.6f, 0.6f));
      l.color(2, 1, 0);
      // The fill covers the whole page, so a count of red pixels measures the clip window itself.
      l.rect(frect(0, 0, 1, 1), DLrectfill);
    });
    return replayed(list, 100, 100);
  };
  QImage wide = clipped(false), narrow = clipped(true);
  // The float form includes both border pixels, 20 to 60 making 41; the pixel form gives 60 - 20 =
  // 40. Row 60 and column 30 both cross the window.
  EXPECT_EQ(count_in_row(wide, 60, kRed), 41);
  EXPECT_EQ(count_in_row(narrow, 60, kRed), 40);
  EXPECT_EQ(count_in_column(wide, 30, kRed), 41);
  EXPECT_EQ(count_in_column(narrow, 30, kRed), 40);
}

TEST(QtReplay, UnclipDrawsEverywhereAgain) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.clipwinp(lrect{{0, 0, 10, 10}});
    l.unclip();
    l.color(2, 1, 0);
    l.rect(frect(0, 0, 1, 1), DLrectfill);
  });
  // The pixel lies outside the 10 x 10 window set first, so it would stay white if the clip were
  // still in force.
  EXPECT_EQ(rgb_at(replayed(list, 100, 100), 50, 50), kRed);
}

// The pen unit is the larger side over 1024: a 1024 x 768 device draws width w as w pixels.
TEST(QtReplay, LargerWidthWithTheSameColourWidensTheLine) {
  // Returns the red rows the line covers in the middle column. A second width of 0 leaves the
  // second colour command out; otherwise that command repeats colour 2 and changes the width
  // alone, which must still reach the pen.
  auto thickness = [](int first, int second) {
    drawlist list;
    fill_list(list, [&](drawlist& l) {
      l.color(2, first, 0);
      if (second > 0) l.color(2, second, 0);
      l.line(spoint{0.1f, 0.5f}, spoint{0.9f, 0.5f});
    });
    return count_in_column(replayed(list, 1024, 768), 512, kRed);
  };
  int thin = thickness(1, 0);
  // A line of width 1 may touch one or two rows, depending on how its centre falls on the pixel
  // grid.
  EXPECT_GE(thin, 1);
  EXPECT_LE(thin, 2);
  EXPECT_GE(thickness(1, 6), 6);
  // Widening from 1 to 6 must end at the same pen as starting with 6.
  EXPECT_EQ(thickness(1, 6), thickness(6, 0));
}

TEST(QtReplay, PolylineAndFilledPolygonAreClippedToTheWindow) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(2, 1, 0);
    spointvector poly;
    poly.push(spoint{0.5f, 0.5f});
    poly.push(spoint{1.5f, 0.5f});
    poly.push(spoint{1.5f, 0.9f});
    poly.push(spoint{0.5f, 0.9f});
    // The polygon runs to x = 1.5, beyond the page. Its visible part is columns 50 to 100 and rows
    // 10 to 50, since heights 0.9 and 0.5 map to those rows.
    l.poly(poly, DLpolyfill);
  });
  QImage image = replayed(list, 100, 100);
  EXPECT_EQ(rgb_at(image, 80, 30), kRed);
  EXPECT_EQ(rgb_at(image, 30, 30), kWhite);
  EXPECT_EQ(rgb_at(image, 80, 70), kWhite);
}

TEST(QtReplay, BusyListIsRefusedAndKeepsItsMark) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(2, 1, 0);
    l.rect(frect(0, 0, 1, 1), DLrectfill);
  });
  int other = 0;
  // Any address serves as a mark here; a list whose mark is not null counts as in use by someone
  // else.
  list.busy = &other;
  QImage image;
  EXPECT_EQ(raised_text([&] { image = replayed(list, 50, 50); }), "Busy Drawlist in Replay1");
  // The refused replay must not clear a mark it did not set, or the real holder would lose its
  // hold on the list.
  EXPECT_EQ(list.busy, &other);
  list.busy = nullptr;
  EXPECT_EQ(rgb_at(replayed(list, 50, 50), 25, 25), kRed);
}

TEST(QtReplay, OtherThreadsMayNotReplay) {
  // Qt's application object belongs to the thread that creates it, so it is requested here before
  // the worker starts.
  qt_app();
  drawlist list;
  fill_list(list, [](drawlist& l) {
    l.color(2, 1, 0);
    l.rect(frect(0, 0, 1, 1), DLrectfill);
  });
  std::string text;
  // The text is caught inside the worker because run_off_task_thread swallows exceptions from its
  // body. It joins the worker before returning, so text can be read afterwards.
  run_off_task_thread([&] { text = raised_text([&] { replayed(list, 50, 50); }); });
  EXPECT_EQ(text, "Call qplaylist::replay1 from wrong thread!");
  EXPECT_EQ(list.busy, nullptr);
}

// An unsupported command ends the replay: what came before stays drawn and the list
// can be replayed again.
TEST(QtReplay, UnsupportedCommandEndsTheReplayAndFreesTheList) {
  struct Case {
    int op;
    const char* text;
  } cases[] = {{DLflood, "FLOOD NOT SUPPORTED"}, {DLgetimage, "GETIMAGE NOT SUPPORTED"},
               {DLputimage, "PUTIMAGE NOT SUPPORTED"}};
  for (const Case& c : cases) {
    drawlist list;
    fill_list(list, [&](drawlist& l) {
      l.color(2, 1, 0);
      l.rect(frect(0, 0, 0.5f, 1), DLrectfill);
      // A bare command word with no payload, placed between a left half that must be drawn and a
      // right half that must not.
      l.put(dl_command(c.op, 0));
      l.rect(frect(0.5f, 0, 1, 1), DLrectfill);
    });
    qt_app();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The player is called directly because the image must outlive the error; replayed would raise
    // before returning one.
    qplaylist q(6);
    EXPECT_EQ(raised_text([&] { q.replay(&list, painter, 0, 0, 99, 99, dbox{{0, 0, 1, 1}}, false); }), c.text);
    painter.end();
    EXPECT_EQ(rgb_at(image, 25, 50), kRed) << c.text;
    EXPECT_EQ(rgb_at(image, 75, 50), kWhite) << c.text;
    EXPECT_EQ(list.busy, nullptr);
    // The same text again, not "Busy Drawlist in Replay1", shows that the failed replay released
    // the list.
    EXPECT_EQ(raised_text([&] { replayed(list, 100, 100); }), c.text);
  }
}

TEST(QtReplay, SkippedCommandsDoNotLoseTheirFollowers) {
  drawlist list;
  fill_list(list, [](drawlist& l) {
    // Payload words must be stepped over by the count in the command word, for the unknown opcode
    // 99 too. Otherwise 12345 would be taken for a command and the red fill after it could be
    // lost.
    l.put(dl_command(DLdot, 2));
    l.put_float(0.5f);
    l.put_float(0.5f);
    l.put(dl_command(99, 1));
    l.put(12345);
    l.color(2, 1, 0);
    l.rect(frect(0, 0, 1, 1), DLrectfill);
  });
  EXPECT_EQ(rgb_at(replayed(list, 50, 50), 25, 25), kRed);
}

TEST(QtReplay, EmptyOrAbsentListDrawsNothing) {
  drawlist list;
  EXPECT_EQ(rgb_at(replayed(list, 20, 20), 10, 10), kWhite);
  qt_app();
  QImage image(20, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  qplaylist q(6);
  // The image is never filled, so its pixels are undefined and the test checks just that a null
  // list raises nothing.
  EXPECT_NO_THROW(q.replay(nullptr, painter, 0, 0, 19, 19, dbox{{0, 0, 1, 1}}, false));
}
}  // namespace
