#pragma once

#include "platform/dbf/field.h"

#include <QString>

#include <vector>

namespace costrel::dbf {

// A tag's key: one field, upper-cased or not.
struct TagExpression {
    int field = -1;
    bool upper = false;
};

// Parses FIELD or UPPER(FIELD) (blanks and case free); InvalidDefinition when it names no usable field.
TagExpression parseTagExpression(const std::string& expression, const std::vector<FieldDef>& fields);
// Names at most 10 characters, unique without regard to case, expressions valid for the fields.
void validateTags(const std::vector<TagDef>& tags, const std::vector<FieldDef>& fields);

// Our tag file: a text file, one tag per line ("name<TAB>expression<TAB>A|D") after a title line.
std::vector<TagDef> readTagFile(const QString& path);
void writeTagFile(const QString& path, const std::vector<TagDef>& tags);
QByteArray tagFileText(const std::vector<TagDef>& tags);

// The tag table of a legacy dBASE IV production index: names always, expressions and direction
// where the tag's header page can be read. TagFileDamaged when the tag table itself is unreadable.
std::vector<TagDef> readLegacyIndexTags(const QString& path);

} // namespace costrel::dbf
