/*
 * Builds the French regional formats and overwrites a settings object with the installer's own
 * date, time and decimal patterns, leaving its month and day names untouched.
 */
#include "installer/installer_formats.h"

namespace hv {

// The month lists run from January to December, and the day lists start on Sunday (dim.).
FormatSettings FrenchRegionalFormats() {
  FormatSettings formats;
  formats.short_date_format = "dd/mm/yyyy";
  formats.long_date_format = "dddd d mmmm yyyy";
  formats.short_time_format = "hh:nn";
  formats.long_time_format = "hh:nn:ss";
  formats.date_separator = '/';
  formats.time_separator = ':';
  formats.decimal_separator = ',';
  formats.short_month_names = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                               "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
  formats.long_month_names = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                              "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  formats.short_day_names = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  formats.long_day_names = {"dimanche", "lundi",    "mardi", "mercredi",
                            "jeudi",    "vendredi", "samedi"};
  return formats;
}

// Only the patterns and separators are written, so names set earlier, such as those from
// FrenchRegionalFormats, survive, while the French decimal comma becomes a point.
void SetInstallerFormats(FormatSettings& formats) {
  formats.short_date_format = "yyyy.mm.dd";
  formats.long_date_format = "dddd dd mmmm yyyy";
  formats.date_separator = '.';
  formats.short_time_format = "hh:mm:ss";
  formats.long_time_format = "hh:mm:ss";
  formats.time_separator = ':';
  formats.decimal_separator = '.';
}

}  // namespace hv
