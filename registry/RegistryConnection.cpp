/*
 * Carries values between the registry and an engine as NULL, integer or UTF-8 text, and ends a
 * transaction with the scope that opened it. A column index past the row throws std::out_of_range,
 * not RegistryError.
 */
#include "registry/RegistryConnection.h"

#include "base/CodePage.h"

namespace tavio {

RegistryError::RegistryError(RegistryFault fault, std::wstring message)
    : std::runtime_error(WideToUtf8(message)), fault_(fault), message_(std::move(message)) {}

SqlValue SqlText(std::wstring_view text) {
  return WideToUtf8(text);
}

SqlValue SqlNumber(const std::optional<std::int64_t>& number) {
  if (number) {
    return *number;
  }
  return nullptr;
}

bool SqlRow::IsNull(std::size_t column) const {
  return std::holds_alternative<std::nullptr_t>(values_.at(column));
}

std::int64_t SqlRow::Int(std::size_t column) const {
  return OptionalInt(column).value_or(0);
}

std::optional<std::int64_t> SqlRow::OptionalInt(std::size_t column) const {
  // A text is not parsed: "42" stored as text gives nothing here, and 0 from Int.
  const SqlValue& value = values_.at(column);
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return *number;
  }
  return std::nullopt;
}

std::wstring SqlRow::Text(std::size_t column) const {
  return Utf8ToWide(Utf8(column));
}

std::string SqlRow::Utf8(std::size_t column) const {
  const SqlValue& value = values_.at(column);
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return std::to_string(*number);
  }
  return {};
}

RegistryTransaction::RegistryTransaction(RegistryConnection& connection, TransactionMode mode)
    : connection_(connection) {
  // If Begin throws, the destructor does not run, so nothing is rolled back.
  connection_.Begin(mode);
}

RegistryTransaction::~RegistryTransaction() {
  if (open_) {
    connection_.Rollback();
  }
}

void RegistryTransaction::Commit() {
  connection_.Commit();
  // Cleared only after Commit returns: if it throws, the destructor still rolls back.
  open_ = false;
}

}  // namespace tavio
