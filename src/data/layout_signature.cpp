/*
 * Writes a file declaration as lines of plain words, and compares such a text, once stored, with a
 * declaration. parse_layout reads back the form that layout_signature writes, so the two must
 * change together; first_difference then words the first mismatch for a message. key_signature
 * describes a single key in a form of its own, which parse_layout does not read.
 */
#include "data/layout_signature.h"

#include <charconv>
#include <vector>

#include "data/printable_text.h"

namespace talveron::data {

namespace {

struct StoredField {
  std::string name;
  int offset = 0;
  int width = 0;
};

struct StoredKey {
  std::string name;
  bool unique = false;
  std::vector<std::string> components;
};

struct StoredLayout {
  std::string prefix;
  int record_length = 0;
  std::vector<StoredField> fields;
  std::vector<StoredKey> keys;
};

// Empty parts are dropped, so the newline that ends the last line adds no empty line. The parts
// are views into text and last only as long as its bytes.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    std::size_t at = text.find(separator);
    std::string_view part = text.substr(0, at);
    if (!part.empty()) parts.push_back(part);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

bool parse_int(std::string_view text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must fill the whole word: for "12x" the conversion succeeds but ends at the x, so
  // the word is refused. An empty word or a value too large for int fails through ec.
  return ec == std::errc() && end == text.data() + text.size();
}

// Strict about words, so that a text of another form gives nullopt and not a misleading
// difference. The order of the line kinds is not checked, and a repeated prefix or record line
// replaces the earlier one.
std::optional<StoredLayout> parse_layout(std::string_view stored) {
  StoredLayout layout;
  for (std::string_view line : split(stored, '\n')) {
    std::vector<std::string_view> words = split(line, ' ');
    // A line of spaces alone is not empty to the outer split but has no words, and words[0] below
    // needs one.
    if (words.empty()) return std::nullopt;
    if (words[0] == "prefix" && words.size() == 2) {
      layout.prefix = words[1];
    } else if (words[0] == "record" && words.size() == 2) {
      if (!parse_int(words[1], layout.record_length)) return std::nullopt;
    } else if (words[0] == "field" && words.size() == 4) {
      StoredField field{std::string(words[1])};
      if (!parse_int(words[2], field.offset) || !parse_int(words[3], field.width)) {
        return std::nullopt;
      }
      // Fields, like keys, keep the order of their lines, which first_difference compares by
      // position.
      layout.fields.push_back(field);
    } else if (words[0] == "key" && words.size() >= 4) {
      if (words[2] != "unique" && words[2] != "duplicates") return std::nullopt;
      StoredKey key{std::string(words[1]), words[2] == "unique", {}};
      // Words from the fourth on are the components: "key NAME duplicates LAST FIRST" gives LAST
      // and FIRST. The size check above ensures at least one.
      for (std::size_t i = 3; i < words.size(); ++i) key.components.emplace_back(words[i]);
      layout.keys.push_back(key);
    } else {
      return std::nullopt;
    }
  }
  // A missing prefix or record line leaves the default, empty or 0, and is caught here.
  if (layout.prefix.empty() || layout.record_length <= 0) return std::nullopt;
  return layout;
}

std::string counted(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string describe_field(std::string_view name, int offset, int width) {
  return std::string(name) + " at offset " + std::to_string(offset) + ", width " +
         std::to_string(width);
}

// Gives, for example, "NAME (LAST, FIRST), duplicates allowed".
std::string describe_key(std::string_view name, const std::vector<std::string>& components,
                         bool unique) {
  std::string text = std::string(name) + " (";
  for (std::size_t i = 0; i < components.size(); ++i) {
    text += (i ? ", " : "") + components[i];
  }
  return text + (unique ? "), unique" : "), duplicates allowed");
}

std::vector<std::string> component_names(const FileDecl& decl, const KeyDecl& key) {
  std::vector<std::string> names;
  for (int field : key.components) names.emplace_back(decl.fields[field].name);
  return names;
}

// The first difference of a readable stored layout; the stored words as they are.
std::string first_difference(const FileDecl& decl, const StoredLayout& layout) {
  if (layout.prefix != decl.prefix) {
    return "record prefix is " + layout.prefix + ", the program expects " +
           std::string(decl.prefix);
  }
  if (layout.record_length != decl.record_length) {
    return "record length is " + std::to_string(layout.record_length) +
           " bytes, the program expects " + std::to_string(decl.record_length);
  }
  // Checked before the loop, which uses one index for both lists; the keys below follow the same
  // pattern.
  if (layout.fields.size() != decl.fields.size()) {
    return "the file has " + counted(layout.fields.size(), "field") + ", the program expects " +
           std::to_string(decl.fields.size());
  }
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const StoredField& have = layout.fields[i];
    const FieldDecl& want = decl.fields[i];
    if (have.name != want.name || have.offset != want.offset || have.width != want.width) {
      return "field " + std::to_string(i + 1) + " is " +
             describe_field(have.name, have.offset, have.width) + ", the program expects " +
             describe_field(want.name, want.offset, want.width);
    }
  }
  if (layout.keys.size() != decl.keys.size()) {
    return "the file has " + counted(layout.keys.size(), "key") + ", the program expects " +
           std::to_string(decl.keys.size());
  }
  for (std::size_t i = 0; i < decl.keys.size(); ++i) {
    const StoredKey& have = layout.keys[i];
    const KeyDecl& want = decl.keys[i];
    std::vector<std::string> want_components = component_names(decl, want);
    // The components are compared in order, so the same fields in another order count as a
    // difference.
    if (have.name != want.name || have.unique != want.unique ||
        have.components != want_components) {
      return "key " + std::to_string(i + 1) + " is " +
             describe_key(have.name, have.components, have.unique) + ", the program expects " +
             describe_key(want.name, want_components, want.unique);
    }
  }
  // Empty means that nothing differs.
  return std::string();
}

}  // namespace

// Words are separated by spaces and lines by newlines, with no quoting, so names must contain
// neither: a field named "A B" would make a line of five words, which parse_layout refuses.
std::string layout_signature(const FileDecl& decl) {
  std::string text = "prefix " + std::string(decl.prefix) + "\n";
  text += "record " + std::to_string(decl.record_length) + "\n";
  for (const FieldDecl& field : decl.fields) {
    text += "field " + std::string(field.name) + " " + std::to_string(field.offset) + " " +
            std::to_string(field.width) + "\n";
  }
  for (const KeyDecl& key : decl.keys) {
    text += "key " + std::string(key.name) + (key.unique ? " unique" : " duplicates");
    for (int field : key.components) {
      text += ' ';
      text += decl.fields[field].name;
    }
    text += "\n";
  }
  return text;
}

// Gives, for example, "NAME unique LAST 4 20". With offsets and widths included, the text changes
// when a component moves or is resized, but not when a field outside the key does.
std::string key_signature(const FileDecl& decl, int key) {
  const KeyDecl& k = decl.keys[key];
  std::string text = std::string(k.name) + (k.unique ? " unique" : " duplicates");
  for (int field : k.components) {
    const FieldDecl& f = decl.fields[field];
    text += ' ';
    text += f.name;
    text += ' ';
    text += std::to_string(f.offset);
    text += ' ';
    text += std::to_string(f.width);
  }
  return text;
}

// nullopt means that the stored text could not be read as a layout, which is distinct from a
// readable one without a difference.
std::optional<std::string> describe_layout_difference(const FileDecl& decl,
                                                      std::string_view stored) {
  std::optional<StoredLayout> layout = parse_layout(stored);
  if (!layout) return std::nullopt;
  // The stored words are the file's bytes: a foreign file's may be anything.
  return printable(first_difference(decl, *layout));
}

}  // namespace talveron::data
