#pragma once
// One row per settings key: the key, its default and the field it fills.
// Readers and writers of a section walk the rows in order, so a table gives
// the key order of the file. Used by the scalar sections and the lists.
// A link to another list is stored as the linked item's position, resolved
// against Opt's lists on reading (a position outside the list gives no link)
// and written as the linked item's Index, 0 when there is no link.

#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "DateTime.h"
#include "IniFile.h"
#include "Options.h"
#include "ProtectedText.h"
#include "TextHelpers.h"
#include "WordTables.h"

enum class TKeyKind : uint8_t {
  Plain,
  Secret,  // a password: written protected, a plain stored value still reads;
           // one that cannot be read is held as UnreadableSecret (logged)
           // and written back as it was stored
  Cut255,  // kept to 255 bytes
};

template <typename O>
struct TKeyRow {
  using Field = std::variant<std::string& (*)(O&), int32_t& (*)(O&), bool& (*)(O&),
                             std::atomic<int32_t>& (*)(O&), std::atomic<bool>& (*)(O&),
                             uint8_t& (*)(O&), TDateTime& (*)(O&),
                             std::shared_ptr<TCompPreset>& (*)(O&),
                             std::shared_ptr<TRecPreset>& (*)(O&)>;
  std::string_view Key;
  std::string_view Default;  // as it would stand in the file ("" = empty)
  Field Access;
  TWordTable Words{};        // for uint8_t fields: the word table
  TKeyKind Kind = TKeyKind::Plain;
};

// Builds the accessor of a row: KEY_FIELD(TOptions, server_port).
#define KEY_FIELD(O, expr) (+[](O& o) -> decltype(auto) { return (o.expr); })

namespace settings_rows {

inline int32_t IntDefault(std::string_view Default) {
  int32_t v = 0;
  ParseIniInteger(Default, v);
  return v;
}

template <typename O>
void ReadRow(const TIniFile& Ini, std::string_view Section, const TKeyRow<O>& Row, O& Obj,
             const TOptions* Opt = nullptr) {
  std::visit(
      [&](auto access) {
        auto& field = access(Obj);
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, std::string>) {
          std::string value = Ini.ReadString(Section, Row.Key, Row.Default);
          if (Row.Kind == TKeyKind::Secret) value = ReadStoredPassword(Section, Row.Key, value);
          if (Row.Kind == TKeyKind::Cut255) value = CutUtf8(value, 255);
          field = std::move(value);
        } else if constexpr (std::is_same_v<F, int32_t> || std::is_same_v<F, std::atomic<int32_t>>) {
          field = Ini.ReadInteger(Section, Row.Key, IntDefault(Row.Default));
        } else if constexpr (std::is_same_v<F, bool> || std::is_same_v<F, std::atomic<bool>>) {
          field = Ini.ReadBool(Section, Row.Key, IntDefault(Row.Default) != 0);
        } else if constexpr (std::is_same_v<F, uint8_t>) {
          // An unknown word leaves the field as it was.
          int pos = LookupWord(Row.Words, Ini.ReadString(Section, Row.Key, Row.Default));
          if (pos >= 0) field = static_cast<uint8_t>(pos);
        } else if constexpr (std::is_same_v<F, TDateTime>) {
          field = Ini.ReadDateTime(Section, Row.Key, NowDateTime());
        } else if constexpr (std::is_same_v<F, std::shared_ptr<TCompPreset>>) {
          int32_t pos = Ini.ReadInteger(Section, Row.Key, IntDefault(Row.Default));
          field = Opt ? Opt->CompPresets.Get(pos) : nullptr;
        } else if constexpr (std::is_same_v<F, std::shared_ptr<TRecPreset>>) {
          int32_t pos = Ini.ReadInteger(Section, Row.Key, IntDefault(Row.Default));
          field = Opt ? Opt->Recording.RecPresets.Get(pos) : nullptr;
        }
      },
      Row.Access);
}

template <typename O>
void WriteRow(TIniFile& Ini, std::string_view Section, const TKeyRow<O>& Row, O& Obj) {
  std::visit(
      [&](auto access) {
        auto& field = access(Obj);
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, std::string>) {
          if (Row.Kind == TKeyKind::Secret && IsUnreadableSecret(field)) {
            // Never the empty password: the file keeps what it held until
            // the user sets a new one.
            Ini.WriteString(Section, Row.Key, UnreadableSecretStored(field));
          } else if (Row.Kind == TKeyKind::Secret) {
            // Without protection the old stored value stays: never clear text.
            if (auto stored = ProtectText(field)) Ini.WriteString(Section, Row.Key, *stored);
          } else {
            Ini.WriteString(Section, Row.Key, field);
          }
        } else if constexpr (std::is_same_v<F, int32_t> || std::is_same_v<F, std::atomic<int32_t>>) {
          Ini.WriteInteger(Section, Row.Key, field);
        } else if constexpr (std::is_same_v<F, bool> || std::is_same_v<F, std::atomic<bool>>) {
          Ini.WriteBool(Section, Row.Key, field);
        } else if constexpr (std::is_same_v<F, uint8_t>) {
          Ini.WriteString(Section, Row.Key, LookupWord(Row.Words, field));
        } else if constexpr (std::is_same_v<F, TDateTime>) {
          Ini.WriteDateTime(Section, Row.Key, field);
        } else {
          Ini.WriteInteger(Section, Row.Key, field ? field->Index : 0);
        }
      },
      Row.Access);
}

}  // namespace settings_rows

template <typename O>
void ReadRows(const TIniFile& Ini, std::string_view Section, std::span<const TKeyRow<O>> Rows,
              O& Obj, const TOptions* Opt = nullptr) {
  for (const auto& row : Rows) settings_rows::ReadRow(Ini, Section, row, Obj, Opt);
}

template <typename O>
void WriteRows(TIniFile& Ini, std::string_view Section, std::span<const TKeyRow<O>> Rows,
               O& Obj) {
  for (const auto& row : Rows) settings_rows::WriteRow(Ini, Section, row, Obj);
}

// Stores each password of Section that the file holds in the clear (written
// there by hand) protected, so that the next write of the file has it so.
// Nothing changes for a value when no key can be had.
template <typename O>
void ProtectPlainSecrets(TIniFile& Ini, std::string_view Section,
                         std::span<const TKeyRow<O>> Rows) {
  for (const auto& row : Rows) {
    if (row.Kind != TKeyKind::Secret) continue;
    const std::string stored = Ini.ReadString(Section, row.Key, "");
    if (stored.empty() || IsProtectedText(stored)) continue;
    if (auto protectedText = ProtectText(stored)) Ini.WriteString(Section, row.Key, *protectedText);
  }
}

// The row of Key, null when the table has none.
template <typename O>
const TKeyRow<O>* FindRow(std::span<const TKeyRow<O>> Rows, std::string_view Key) {
  for (const auto& row : Rows)
    if (row.Key == Key) return &row;
  return nullptr;
}
