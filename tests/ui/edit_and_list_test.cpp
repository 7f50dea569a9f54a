// The memo's line handling and the folder list's reading of folders, as
// real windows in this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/scratch_folder.h"
#include "ui/application.h"
#include "ui/directory_list_box.h"
#include "ui/edit.h"
#include "ui/form.h"

namespace {

// Each test adds its own control to a fresh form.
class Controls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application.Initialize(); }
  void SetUp() override {
    form_ = std::make_unique<TForm>("ControlsForm", "Controls", TBounds{10, 10, 400, 300});
  }
  std::unique_ptr<TForm> form_;
};

TEST_F(Controls, MemoAddsLinesAtTheEnd) {
  auto* memo = form_->Add<TMemo>(form_.get(), "Memo4", TBounds{8, 8, 300, 100}, "",
                                 TMemoStyle{.border = true, .word_wrap = false});
  memo->AddLine("Get GDS32.DLL");
  memo->AddLine("Get helvin.zip ");
  // Lines are joined by "\r\n" with no break after the last one, and the trailing space is kept.
  EXPECT_EQ(memo->Text(), "Get GDS32.DLL\r\nGet helvin.zip ");
  EXPECT_EQ(memo->DisplayedLineCount(), 2);
}

TEST_F(Controls, MemoCountsWrappedLinesAndNotAnEmptyLastLine) {
  auto* memo = form_->Add<TMemo>(form_.get(), "Memo1", TBounds{8, 8, 120, 200}, "",
                                 TMemoStyle{.border = false, .word_wrap = true});
  // The text is an empty first line, then a long line that wraps in 120 pixels, then a closing
  // CRLF. The count is a lower bound because wrapping depends on the font.
  memo->SetText("\r\nun texte assez long pour tenir sur plusieurs lignes\r\n");
  EXPECT_GE(memo->DisplayedLineCount(), 4) << "the empty first line, at least three wrapped ones";
  memo->SetText("\r\ncourt\r\n");
  // "\r\ncourt\r\n" counts 2: the empty first line and "court", but not the empty line after the
  // final CRLF.
  EXPECT_EQ(memo->DisplayedLineCount(), 2);
}

TEST_F(Controls, FolderListShowsThePathThenTheSubFolders) {
  hv::testing::ScratchFolder scratch("hvlist");
  const std::filesystem::path base = scratch.Path();
  std::filesystem::create_directories(base / "beta");
  std::filesystem::create_directories(base / "Alpha");
  auto* list =
      form_->Add<TDirectoryListBox>(form_.get(), "DirectoryListBox1", TBounds{8, 8, 184, 200});
  int changes = 0;
  list->OnChange = [&changes] { ++changes; };
  list->SetDirectory(base.string());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->Directory(), base.string());
  // The list holds the path's entries followed by the two sub-folders, so ItemCount() - 2 is the
  // first sub-folder.
  int path_entries = list->ItemCount() - 2;
  list->OpenItem(path_entries);  // "Alpha", sorted before "beta" whatever the case
  EXPECT_EQ(list->Directory(), (base / "Alpha").string());
  // A missing folder leaves Directory unchanged and fires no OnChange. The count stays at 2: one
  // from SetDirectory and one from OpenItem.
  list->SetDirectory((base / "missing").string());
  EXPECT_EQ(list->Directory(), (base / "Alpha").string())
      << "a folder that does not exist changes nothing";
  EXPECT_EQ(changes, 2);
  list->OpenItem(0);
  // A drive root such as "C:\" is three characters.
  EXPECT_EQ(list->Directory().size(), 3u) << "the first entry is the drive's root";
}

}  // namespace
