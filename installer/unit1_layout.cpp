// The wizard's controls, page by page, with their texts, fonts and colours.
#include "installer/unit1.h"
#include "ui/glyphs.h"

namespace {

// Size of each button placed by ButtonSlot, and the base of the wider cancel button on the last
// page.
constexpr int kButtonHeight = 28;
constexpr int kButtonWidth = 100;
// Gap kept from the page edges; several controls use twice this gap, 16 px, as their left inset.
constexpr int kMargin = 8;
constexpr char kWorkstationName[] = "SRV-HELVIN";

// Only the name and height of base are kept; the other fields take the fixed values shown, with
// blue as the colour, for labels that look like links.
TFont Link(const TFont& base) {
  return {base.name, base.height, false, true, clBlue};
}

// The row of buttons at the bottom right of a page: previous, next (or
// proceed), abandon.
TBounds ButtonSlot(const TControl* page, int slot_from_right) {
  // Slots count from the right edge, 6 px apart. On a 500 x 320 page, slot 0 starts at x 392, slot
  // 1 at 286 and slot 2 at 180, all at top 284, so the row ends kMargin from the right and bottom
  // edges.
  TBounds page_bounds = page->Bounds();
  int left =
      page_bounds.width - kMargin - (slot_from_right + 1) * kButtonWidth - slot_from_right * 6;
  return {left, page_bounds.height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight};
}

}  // namespace

void TForm1::CreatePages() {
  // Sheets are added in the order the wizard walks them: warning, location, procedures,
  // installation.
  TabSheet3 = Add<TTabSheet>(PageControl1, "TabSheet3", "Avertissement");
  TabSheet2 = Add<TTabSheet>(PageControl1, "TabSheet2", "emplacement");
  TabSheet4 = Add<TTabSheet>(PageControl1, "TabSheet4", "procedures");
  Installation = Add<TTabSheet>(PageControl1, "Installation", "Installation ");
  // Each builder sizes its controls from its sheet's Width and Height, so all sheets must exist
  // before the pages are filled.
  CreateWarningPage();
  CreateLocationPage();
  CreateProceduresPage();
  // Must stay last, because it also gives glyphs to buttons of the three earlier pages, which must
  // already exist.
  CreateInstallationPage();
}

void TForm1::CreateWarningPage() {
  int width = TabSheet3->Width();
  Label2 = Add<TLabel>(TabSheet3, "Label2", TBounds{kMargin, 10, width - 2 * kMargin, 22},
                       "Logiciel complet de gestion pour les cliniques médicales",
                       TLabelStyle{TAlignment::taCenter});
  Label2->SetFont(Arial(16, clNavy));
  // Inset by twice the margin on each side; its text is only blank lines.
  Memo3 = Add<TMemo>(TabSheet3, "Memo3", TBounds{2 * kMargin, 40, width - 4 * kMargin, 120},
                     " \r\n \r\n \r\n \r\n",
                     TMemoStyle{.border = false, .word_wrap = true, .read_only = true});
  // Button-face colour, together with no border and read-only, makes the memo look like part of
  // the page.
  Memo3->SetColor(clBtnFace);
  // Sits 30 px above the sheet's bottom at the left, clear of the buttons on the right.
  Label14 = Add<TLabel>(TabSheet3, "Label14",
                        TBounds{2 * kMargin, TabSheet3->Height() - 30, 160, 14}, kContactAddress);
  Label14->SetFont(Link(Font()));
  // Slot 1, left of the abandon button in slot 0; this page has no previous button.
  SpeedButton3 = Add<TButton>(TabSheet3, "SpeedButton3", ButtonSlot(TabSheet3, 1), "Suivant");
  BitBtn1 = Add<TButton>(TabSheet3, "BitBtn1", ButtonSlot(TabSheet3, 0), "Abandonner",
                         TButtonStyle{.cancel = true});
}

void TForm1::CreateLocationPage() {
  int height = TabSheet2->Height();
  Label16 =
      Add<TLabel>(TabSheet2, "Label16", TBounds{2 * kMargin, 10, 184, 14}, "Changer d'emplacement");
  DriveComboBox1 =
      Add<TDriveComboBox>(TabSheet2, "DriveComboBox1", TBounds{2 * kMargin, 28, 184, 200});
  // Fills the column down to kMargin above the button row. On a 320 px sheet the height is 320 -
  // 54 - 28 - 16 = 222, ending at y 276, 8 px above the buttons' top at 284.
  DirectoryListBox1 = Add<TDirectoryListBox>(
      TabSheet2, "DirectoryListBox1",
      TBounds{2 * kMargin, 54, 184, height - 54 - kButtonHeight - 2 * kMargin});
  Label15 = Add<TLabel>(TabSheet2, "Label15", TBounds{2 * kMargin, height - 20, 184, 14}, "",
                        TLabelStyle{TAlignment::taLeftJustify, true});
  // Hidden, yet still handed to the folder list below as its label.
  Label15->SetVisible(false);
  // Chains the drive box to the folder list and the list to Label15, so a new pick is passed down
  // the chain.
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetDirLabel(Label15);

  // The left column is 184 px wide, followed by a 20 px gap: 16 + 184 + 20 = 220.
  int right_column = 2 * kMargin + 184 + 20;
  int right_width = TabSheet2->Width() - right_column - kMargin;
  Label6 = Add<TLabel>(TabSheet2, "Label6", TBounds{right_column, 54, right_width, 14},
                       "Installer dans :");
  Label17 = Add<TLabel>(TabSheet2, "Label17", TBounds{right_column, 72, right_width, 18},
                        "C:\\Helvin", TLabelStyle{TAlignment::taLeftJustify, true});
  Label17->SetFont(Arial(13));
  // Three buttons on this page, in slots 2, 1 and 0 from the right.
  SpeedButton1 = Add<TButton>(TabSheet2, "SpeedButton1", ButtonSlot(TabSheet2, 2), "Précédent");
  SpeedButton5 = Add<TButton>(TabSheet2, "SpeedButton5", ButtonSlot(TabSheet2, 1), "Suivant");
  BitBtn2 = Add<TButton>(TabSheet2, "BitBtn2", ButtonSlot(TabSheet2, 0), "Abandonner",
                         TButtonStyle{.cancel = true});
}

void TForm1::CreateProceduresPage() {
  int width = TabSheet4->Width();
  GroupBox1 = Add<TGroupBox>(TabSheet4, "GroupBox1", TBounds{kMargin, 4, 300, 100},
                             "Procédures à éxécuter");
  // Inset 8 px inside the 300 px group: 8 + 284 + 8 = 300.
  CheckListBox1 = Add<TCheckListBox>(GroupBox1, "CheckListBox1", TBounds{8, 18, 284, 74});
  for (const char* item :
       {"Téléchargement du moteur de base de donnée  (4.3 mo)",
        "Téléchargement Base de donnée initiale (21 mo) ",
        "Téléchargement du logiciel helvin (2.2 mo)", "Téléchargement de la mise à jour  (500 ko)"})
    CheckListBox1->AddItem(item);
  // Disabled: the four steps are listed, but their ticks are left as they are set here.
  GroupBox1->SetEnabled(false);

  // The right column starts 6 px past the group: 8 + 300 + 6 = 314.
  int column = kMargin + 300 + 6;
  int column_width = width - column - kMargin;
  // 44 px tall so its long caption can wrap over several lines.
  sta = Add<TCheckBox>(TabSheet4, "sta", TBounds{column, 4, column_width, 44},
                       "Installation d'une station de travail. Entrer le nom ou ip du serveur");
  // Ticked and disabled, so the workstation case is fixed on this page.
  sta->SetChecked(true);
  sta->SetEnabled(false);
  svnom = Add<TEdit>(TabSheet4, "svnom", TBounds{column, 50, 84, 21}, "SERVEUR");
  svnom->SetEnabled(false);
  // Placed 90 px to the right, past the 84 px server box and a 6 px gap.
  Label11 = Add<TLabel>(TabSheet4, "Label11", TBounds{column + 90, 53, column_width - 90, 14},
                        kWorkstationName);
  Label11->SetFont(Link(Font()));
  Label10 = Add<TLabel>(TabSheet4, "Label10", TBounds{column, 76, column_width, 14},
                        "Chemin de la BD sur le serveur");
  // Default database path on the server; disabled like the server name.
  bd = Add<TEdit>(TabSheet4, "bd", TBounds{column, 92, column_width, 21}, "d:\\helvin\\ravel.ib");
  bd->SetEnabled(false);

  // A 2 px line across the sheet that separates the settings above from the proxy fields below.
  Bevel1 = Add<TBevel>(TabSheet4, "Bevel1", TBounds{kMargin, 120, width - 2 * kMargin, 2});
  CheckBox2 =
      Add<TCheckBox>(TabSheet4, "CheckBox2", TBounds{kMargin, 128, 200, 18}, "Utiliser un proxy");
  Label5 = Add<TLabel>(TabSheet4, "Label5", TBounds{kMargin, 155, 48, 14}, "Serveur");
  // The proxy server (Edit1) and port (Edit2) boxes start empty.
  Edit1 = Add<TEdit>(TabSheet4, "Edit1", TBounds{kMargin + 50, 152, 190, 21}, "");
  Label4 = Add<TLabel>(TabSheet4, "Label4", TBounds{kMargin + 260, 155, 30, 14}, "Port");
  Edit2 = Add<TEdit>(TabSheet4, "Edit2", TBounds{kMargin + 292, 152, 60, 21}, "");
  SpeedButton12 = Add<TButton>(TabSheet4, "SpeedButton12", ButtonSlot(TabSheet4, 2), "Précédent");
  // The middle slot carries Procéder on this page instead of Suivant.
  SpeedButton7 = Add<TButton>(TabSheet4, "SpeedButton7", ButtonSlot(TabSheet4, 1), "Procéder");
  BitBtn3 = Add<TButton>(TabSheet4, "BitBtn3", ButtonSlot(TabSheet4, 0), "Abandonner",
                         TButtonStyle{.cancel = true});
}

void TForm1::CreateInstallationPage() {
  int width = Installation->Width();
  RxLabel2 = Add<TLabel>(Installation, "RxLabel2", TBounds{kMargin, 6, width - 2 * kMargin, 24},
                         "Installation en cours veuillez patienter!");
  RxLabel2->SetFont(Arial(19));
  GroupBox2 = Add<TGroupBox>(Installation, "GroupBox2",
                             TBounds{kMargin, 34, width - 2 * kMargin, 94}, "Transfer");
  // The group is width - 16 wide and its children keep 8 px on each side, so they are width - 32
  // wide.
  int inner = width - 2 * kMargin - 16;
  Label8 = Add<TLabel>(GroupBox2, "Label8", TBounds{8, 18, inner, 14}, "fichier en cours",
                       TLabelStyle{TAlignment::taCenter});
  // Two navy gauges on rows 20 px apart.
  p1 = Add<TGauge>(GroupBox2, "p1", TBounds{8, 35, inner, 16}, clNavy);
  p2 = Add<TGauge>(GroupBox2, "p2", TBounds{8, 55, inner, 16}, clNavy);
  // Only p2 is given a maximum here, 8.
  p2->SetMaxValue(8);
  dh = Add<TLabel>(GroupBox2, "dh", TBounds{8, 75, inner, 14}, "Date heure");

  // The extraction meter over the run's log, both in their group, which
  // takes the height down to the page's bottom beside the cancel button.
  TBounds cancel_slot = ButtonSlot(Installation, 0);
  // Widens the abandon slot 80 px to the left while keeping its right edge: on a 500 x 320 page it
  // becomes left 312, width 180.
  cancel_slot.left -= 80;
  cancel_slot.width += 80;
  // The group ends 8 px left of the widened button: 312 - 8 - 8 = 296 px wide, spanning x 8 to
  // 304.
  int group_width = cancel_slot.left - 8 - kMargin;
  // Runs from y 134 down to the button's bottom at height - 8: on a 320 px page that is 312 - 134
  // = 178.
  int group_height = cancel_slot.top + cancel_slot.height - 134;
  GroupBox3 =
      Add<TGroupBox>(Installation, "GroupBox3", TBounds{kMargin, 134, group_width, group_height},
                     "Décompression des fichiers");
  ArcMeter2 = Add<TArcMeter>(GroupBox3, "ArcMeter2", 8, 18);
  // The 211 x 16 bounds are set after creation.
  ArcMeter2->SetBounds({8, 18, 211, 16});
  ArcMeter2->SetUsedColor(clNavy);
  ArcMeter2->SetUnusedColor(clWindow);
  // Fills the group below the meter with 8 px left on each side: top 40, and a height of
  // group_height - 48 that ends at group_height - 8.
  Memo4 = Add<TMemo>(
      GroupBox3, "Memo4", TBounds{8, 40, group_width - 16, group_height - 48}, "",
      TMemoStyle{.border = true, .word_wrap = false, .read_only = false, .centered = false});
  // Disabled, so the log takes no input even though its style is not read-only.
  Memo4->SetEnabled(false);
  // Uses the widened slot; tab_stop false keeps it out of the keyboard tab order.
  cancel = Add<TButton>(Installation, "cancel", cancel_slot, "Abandonner l'installation",
                        TButtonStyle{.cancel = true, .tab_stop = false});
  // A bold copy of the form's font; the form's own font is left unchanged.
  TFont bold = Font();
  bold.bold = true;
  cancel->SetFont(bold);

  using hv::ui::Glyph;
  // Gives a glyph to each previous, next, proceed and abandon button of the first three pages; the
  // installation page's cancel button gets none.
  for (auto [button, glyph] : {std::pair{SpeedButton3, Glyph::kNext},
                               {SpeedButton5, Glyph::kNext},
                               {SpeedButton1, Glyph::kPrevious},
                               {SpeedButton12, Glyph::kPrevious},
                               {SpeedButton7, Glyph::kProceed},
                               {BitBtn1, Glyph::kAbandon},
                               {BitBtn2, Glyph::kAbandon},
                               {BitBtn3, Glyph::kAbandon}})
    button->SetGlyph(hv::ui::CreateGlyph(glyph));
}
