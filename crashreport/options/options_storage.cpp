/*
 * Writes and reads the stored form of a CrashOptionValues. Both directions walk the fields through
 * VisitFields, which pairs each field with its fixed tag. Each picks the encoding by overloads on
 * the field's type: Put for writing and RecordReader::Get for reading, which must stay matched
 * type for type. The reader consumes each whole record before looking at its tag, so records with
 * unknown tags are passed over. A record shorter than its field needs throws instead of reading
 * into the next record.
 */
#include "crashreport/options/options_storage.h"

#include <cstring>
#include <string_view>

namespace hv {
namespace {

constexpr char kMarker[4] = {'C', 'L', 'M', 'O'};

// Tags are never reused: a field that is added later gets the next number.
template <typename Values, typename Visitor>
void VisitFields(Values& v, Visitor&& visit) {
  visit(1, v.MailSender);
  visit(2, v.MailServerHost);
  visit(3, v.MailServerUser);
  visit(4, v.MailServerPassword);
  visit(5, v.MailServerPort);
  visit(6, v.AfterErrorAction);
  visit(7, v.HangWatch);
  visit(8, v.HangTimeoutSecs);
  visit(9, v.HangMessage);
  visit(10, v.GeneralFields);
  visit(11, v.FilterClasses);
  visit(12, v.FilterMessages);
  visit(13, v.Texts);
  visit(14, v.FilterEnabled);
  visit(15, v.LogInMailBody);
  visit(16, v.TerminateButton);
  visit(17, v.SaveLog);
  visit(18, v.LogFlags);
  visit(19, v.SendFlags);
  visit(20, v.FirstTab);
  visit(21, v.LogCapacity);
  visit(22, v.TerminateButtonThreshold);
  visit(23, v.LogLocation);
  visit(24, v.MailRecipients);
  visit(25, v.MailSubject);
  visit(26, v.MailBody);
  visit(27, v.MailMode);
  visit(28, v.WebMode);
  visit(29, v.ExtraFiles);
  visit(30, v.DialogFlags);
  visit(31, v.AutoCloseSecs);
  visit(32, v.SupportLink);
  visit(33, v.WebPageTemplate);
  visit(34, v.CrashLoopAction);
  visit(35, v.CrashLoopCount);
  visit(36, v.CrashLoopMinutes);
  visit(37, v.CallStackFlags);
  visit(38, v.BehaviourFlags);
  visit(39, v.UploadUrl);
  visit(40, v.UploadPort);
  visit(41, v.UploadPassword);
  visit(42, v.UploadUser);
  visit(43, v.Enabled);
}

// Little-endian, lowest byte first; for example, PutInteger(out, 25, 2) appends 0x19 0x00.
void PutInteger(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put(std::string& out, bool value) {
  PutInteger(out, value ? 1 : 0, 1);
}
template <typename Int>
void Put(std::string& out, Int value) {
  // Also takes the mode enums, stored in the size of their underlying type, which is one byte each
  // for MailMode and WebMode.
  PutInteger(out, static_cast<std::uint64_t>(value), sizeof(Int));
}
void Put(std::string& out, const std::string& value) {
  PutInteger(out, value.size(), 4);
  out += value;
}
void Put(std::string& out, const GeneralFieldSet& value) {
  // Five bytes hold the 33 bits of the General section; the top 7 bits of the last byte are zero.
  PutInteger(out, value.to_ullong(), 5);
}
template <typename Flag>
void Put(std::string& out, const FlagSet<Flag>& value) {
  Put(out, value.ToBits());
}
// A 32-bit count, then each item in its own form; Texts are stored the same way as the filter
// lists.
template <typename List>
void PutList(std::string& out, const List& list) {
  PutInteger(out, list.size(), 4);
  for (const auto& item : list) Put(out, item);
}
void Put(std::string& out, const std::vector<std::string>& value) {
  PutList(out, value);
}
void Put(std::string& out, const CrashTexts& value) {
  PutList(out, value);
}

// Reads the payload of one record; every read is checked against its end.
class RecordReader {
 public:
  explicit RecordReader(std::string_view payload) : rest_(payload) {}

  // Reads little-endian, the inverse of PutInteger, after checking that the bytes are present.
  std::uint64_t Integer(int bytes) {
    Need(static_cast<std::size_t>(bytes));
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(rest_[i])} << (8 * i);
    rest_.remove_prefix(static_cast<std::size_t>(bytes));
    return value;
  }
  void Get(bool& value) { value = Integer(1) != 0; }
  template <typename Int>
  void Get(Int& value) {
    value = static_cast<Int>(Integer(sizeof(Int)));
  }
  void Get(std::string& value) {
    const auto length = static_cast<std::size_t>(Integer(4));
    Need(length);
    value.assign(rest_.substr(0, length));
    rest_.remove_prefix(length);
  }
  void Get(GeneralFieldSet& value) { value = GeneralFieldSet(Integer(5)); }
  template <typename Flag>
  void Get(FlagSet<Flag>& value) {
    typename FlagSet<Flag>::Bits bits = 0;
    Get(bits);
    value = FlagSet<Flag>(bits);
  }
  // Clears first, so a stored list replaces the default rather than adding to it. A count larger
  // than the strings present throws at the first missing length.
  void Get(std::vector<std::string>& value) {
    const auto count = Integer(4);
    value.clear();
    for (std::uint64_t i = 0; i < count; ++i) Get(value.emplace_back());
  }
  // A form with fewer texts leaves the later ones at their defaults; texts
  // beyond the known ones are skipped.
  void Get(CrashTexts& value) {
    const auto count = Integer(4);
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
      Get(text);
      if (i < value.size()) value[i] = text;
    }
  }

 private:
  void Need(std::size_t count) const {
    if (count > rest_.size())
      throw ECrashOptionsFormat("Stored crash options: a field runs past its record.");
  }
  std::string_view rest_;
};

void ReadExactly(Stream& stream, void* buffer, std::size_t count) {
  if (stream.Read(buffer, count) != count)
    throw ECrashOptionsFormat("Stored crash options: unexpected end.");
}

std::uint64_t ReadInteger(Stream& stream, int bytes) {
  unsigned char raw[8] = {};
  ReadExactly(stream, raw, static_cast<std::size_t>(bytes));
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{raw[i]} << (8 * i);
  return value;
}

}  // namespace

// Each payload is built separately first, because its length must precede it. Example:
// MailServerPort 25 becomes the tag bytes 05 00, the length 02 00 00 00 and the payload 19 00.
std::string StoreCrashOptions(const CrashOptionValues& values) {
  std::string out(kMarker, sizeof kMarker);
  PutInteger(out, kCrashOptionsFormVersion, 2);
  VisitFields(values, [&out](int tag, const auto& field) {
    std::string payload;
    Put(payload, field);
    PutInteger(out, static_cast<std::uint64_t>(tag), 2);
    PutInteger(out, payload.size(), 4);
    out += payload;
  });
  // The closing tag 0 tells the reader to stop; no field uses it.
  PutInteger(out, 0, 2);
  return out;
}

CrashOptionValues ReadStoredCrashOptions(Stream& stream) {
  char marker[sizeof kMarker];
  ReadExactly(stream, marker, sizeof marker);
  if (std::memcmp(marker, kMarker, sizeof kMarker) != 0) {
    throw ECrashOptionsFormat("Stored crash options: unknown format.");
  }
  ReadInteger(stream, 2);  // the writer's form version; records carry the rest
  CrashOptionValues values;
  for (;;) {
    // Tag 0 ends the form, and anything after it in the stream is left unread.
    const auto tag = static_cast<int>(ReadInteger(stream, 2));
    if (tag == 0) break;
    const auto length = ReadInteger(stream, 4);
    // Checked before the payload is allocated, so a damaged length fails at once instead of
    // allocating up to 4 GiB.
    if (length > kMaxCrashOptionsRecord)
      throw ECrashOptionsFormat("Stored crash options: record too large.");
    std::string payload(static_cast<std::size_t>(length), '\0');
    ReadExactly(stream, payload.data(), payload.size());
    // Hands the payload to the field whose tag matches; when none matches, the record is dropped.
    // Bytes left in a payload after its field is read are ignored, and if a tag repeats in the
    // stream, the later record's value wins.
    VisitFields(values, [&](int field_tag, auto& field) {
      if (field_tag != tag) return;
      RecordReader reader(payload);
      reader.Get(field);
    });
  }
  // The stored form bypasses the setter, whose rule still holds.
  values.LogCapacity = UsableLogCapacity(values.LogCapacity);
  return values;
}

}  // namespace hv
