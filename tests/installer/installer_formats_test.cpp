/*
 * SetInstallerFormats rewrites a FormatSettings in place, starting from the French regional
 * formats of day/month/year with a decimal comma. Afterwards dates read year.month.day and the
 * decimal separator is a point. The French day and month names stay, and the "c" format of a date
 * with no time shows the date alone.
 */
#include "installer/installer_formats.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(InstallerFormatsTest, OverrideTheFrenchRegionalOnes) {
  FormatSettings formats = FrenchRegionalFormats();
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 9, 5, 7, 0}, formats), "04/03/2017 09:05:07");
  EXPECT_EQ(formats.decimal_separator, ',');
  SetInstallerFormats(formats);
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 9, 5, 7, 0}, formats), "2017.03.04 09:05:07");
  EXPECT_EQ(formats.decimal_separator, '.');
}

TEST(InstallerFormatsTest, LongDateAndNamesInFrench) {
  FormatSettings formats = FrenchRegionalFormats();
  SetInstallerFormats(formats);
  const DateTime value{2017, 3, 4, 9, 5, 7, 42};
  EXPECT_EQ(FormatDateTime("dddddd", value, formats), "samedi 04 mars 2017");
  EXPECT_EQ(FormatDateTime("mmm ddd", value, formats), "mars sam.");
  EXPECT_EQ(FormatDateTime("c", {2017, 2, 4}, formats), "2017.02.04");
}

}  // namespace
}  // namespace hv
