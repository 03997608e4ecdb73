/*
 * Turns fixed-layout records into CSV or JSON text and gathers it in a buffer on its way to a
 * stream. RecordOutput has its ExportRows append to text_, the header first at construction, and
 * hands the buffer on when it is large, on flush() and at destruction. Apart from that, a small
 * table ties each ZIP key order to its key and first field.
 */
#include "tools/talveron-db/record_output.h"

#include "tools/talveron-db/csv_writer.h"
#include "tools/talveron-db/json_writer.h"
#include "tools/talveron-db/output_stream.h"
#include "tools/talveron-db/text_conversion.h"

namespace talveron::dbtool {
namespace {

// Compared after a whole row is appended, so the buffer can pass 1,048,576 bytes by part of a row.
constexpr std::size_t kFlushSize = 1 << 20;

}  // namespace

ExportRows::ExportRows(const FileColumns& columns, OutputFormat format)
    : columns_(columns), format_(format), fields_(columns.columns.size()) {
  for (const Column& column : columns.columns) names_.push_back(column.header);
}

void ExportRows::append_header(std::string& out) {
  if (format_ == OutputFormat::kJson) return;
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = columns_.columns[i].header;
  append_csv_row(out, fields_);
}

void ExportRows::append_row(std::string& out, std::span<const char> record) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // The record must reach every column's offset plus width: its own size is not consulted.
    const data::FieldDecl& field =
        columns_.decl.fields[static_cast<std::size_t>(columns_.columns[i].field)];
    fields_[i] = cp437_field_to_utf8(
        std::string_view(record.data() + field.offset, static_cast<std::size_t>(field.width)));
  }
  if (format_ == OutputFormat::kJson) {
    append_json_object(out, names_, fields_);
  } else {
    append_csv_row(out, fields_);
  }
}

RecordOutput::RecordOutput(std::ostream& out, const FileColumns& columns, OutputFormat format)
    : out_(out), rows_(columns, format) {
  rows_.append_header(text_);
}

// Not flush(), since a ReaderGone leaving a destructor would end the program.
RecordOutput::~RecordOutput() { write_text(); }

void RecordOutput::row(std::span<const char> record) {
  rows_.append_row(text_, record);
  if (text_.size() >= kFlushSize) flush();
}

void RecordOutput::flush() {
  write_text();
  // text_ is already empty here, so the destructor does not write the same text again during
  // unwinding.
  if (!out_ && reader_gone(out_)) throw ReaderGone();
}

void RecordOutput::write_text() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

namespace {

// Each ZIP key order with its key and the field the key starts with.
struct OrderKey {
  ExportOrder order;
  int key;
  int first_field;
};
constexpr OrderKey kOrderKeys[] = {
    {ExportOrder::kCity, data::zip::kCityKey, data::zip::kCity},
    {ExportOrder::kState, data::zip::kStateKey, data::zip::kState},
    {ExportOrder::kZip, data::zip::kZipKey, data::zip::kZip},
};

const OrderKey* order_key(ExportOrder order) {
  for (const OrderKey& k : kOrderKeys) {
    if (k.order == order) return &k;
  }
  return nullptr;  // record-number order
}

}  // namespace

int key_of(ExportOrder order) {
  const OrderKey* k = order_key(order);
  return k != nullptr ? k->key : -1;
}

// Record-number order gives -1 here too, so check before using it as an index.
int first_field_of(ExportOrder order) {
  const OrderKey* k = order_key(order);
  return k != nullptr ? k->first_field : -1;
}

}  // namespace talveron::dbtool
