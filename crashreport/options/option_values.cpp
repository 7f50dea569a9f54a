/*
 * Defines the default of CrashOptionValues::WebPageTemplate: an HTML page with CRLF line breaks
 * whose single table cell, set in a monospaced font, holds the <%HTML_TAG%> marker.
 */
#include "crashreport/options/option_values.h"

namespace hv {

const char* const kDefaultWebPageTemplate =
    "<html>\r\n"
    "  <head>\r\n"
    "  </head>\r\n"
    "  <body TopMargin=10 LeftMargin=10>\r\n"
    "    <table width=\"100%\" border=\"0\">\r\n"
    "      <tr>\r\n"
    "        <td nowrap>\r\n"
    "          <font face=\"Lucida Console, Courier\" size=\"2\">\r\n"
    "            <%HTML_TAG%>\r\n"
    "          </font>\r\n"
    "        </td>\r\n"
    "      </tr>\r\n"
    "    </table>\r\n"
    "  </body>\r\n"
    "</html>";

}  // namespace hv
