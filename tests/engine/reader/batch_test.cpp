// BATCH scripts: the list of scripts found, the delay, and the refused lists.
#include <sys/stat.h>

#include <filesystem>

#include "engine/record/run_settings.h"
#include "section_fixture.h"
#include "support/problem_stand_ins.h"

namespace {

class batch_owner : public test_owner {
 public:
  run_settings* settings() override { return &run; }
  run_settings run;
};

class BatchTest : public SectionTest {
 protected:
  void SetUp() override {
    rec = std::make_unique<pderec>(&owner, bstring("test"), bstring((dir.path() + "/").c_str()), 1, false);
    rec->parser = new parse_pde(rec.get());
    for (const char* name : {"heat.pde", "flow.pde", "case.pde"}) dir.write(name, "TITLE 'x'\nEND\n");
    std::filesystem::create_directory(dir.path() + "/sub");
    dir.write("sub/case.pde", "TITLE 'x'\nEND\n");
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    const bstringvector& l = owner.run.batch_list;
    for (int i = 1; i <= l.length(); ++i) out.push_back(l[i].c_str());
    return out;
  }
  std::string in_dir(const char* name) { return dir.path() + "/" + name; }

  batch_owner owner;
};

TEST_F(BatchTest, ListedScriptsAreFoundBesideTheBatchScript) {
  read("BATCH 'heat' 'flow', 'sub\\case'\n 'case.txt' heat\nEND");
  EXPECT_EQ(listed(), (std::vector<std::string>{in_dir("heat.pde"), in_dir("flow.pde"), in_dir("sub/case.pde"),
                                                in_dir("case.pde"), in_dir("heat.pde")}));
  EXPECT_EQ(owner.run.delay, 1);
  EXPECT_EQ(owner.run.batch_flag, 1);
  // DELAY takes whole seconds; the list may end with the text itself; REPEAT makes names.
  owner.run.batch_flag = 0;
  read("BATCH DELAY = 2.7 REPEAT i = 1 TO 2 'sub/' + 'case' ENDREPEAT");
  EXPECT_EQ(listed(), (std::vector<std::string>{in_dir("sub/case.pde"), in_dir("sub/case.pde")}));
  EXPECT_EQ(owner.run.delay, 2);
  EXPECT_EQ(owner.run.batch_flag, 1);
}

TEST_F(BatchTest, RefusedLists) {
  script_error e = error_of("BATCH 'heat'\n  'nothere'\nEND");
  EXPECT_EQ(e.text, "Missing File: nothere.pde");
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.column, 12);
  // Mended: a pipe named in the list was opened to be checked, and the reading waited for
  // a writer for ever; a folder or a device is refused alike.
  ASSERT_EQ(mkfifo(in_dir("pipe.pde").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", in_dir("zero.pde"));
  std::filesystem::create_directory(in_dir("folder.pde"));
  for (const char* name : {"pipe", "zero", "folder"}) {
    e = error_of(std::string("BATCH 'heat'\n  '") + name + "'\nEND");
    const char* fault = std::string(name) == "folder" ? "is a folder" : "is not a regular file";
    EXPECT_EQ(e.text, std::string("Batch File ") + fault + "\n" + in_dir(name) + ".pde") << name;
    EXPECT_EQ(e.line, 2) << name;
    EXPECT_EQ(e.column, 5 + static_cast<int>(std::string(name).size())) << name;
  }
  owner.run.batch_child = 1;
  e = error_of("BATCH 'heat'\nEND");
  EXPECT_EQ(e.text, "A BATCH list may not reference another Batch file");
  EXPECT_EQ(e.line, 1);
  EXPECT_EQ(e.column, 6);
}

}  // namespace
