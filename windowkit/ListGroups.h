// Collapsible row groups of a report list: a bold header row across the
// whole list that holds the group's rows as its children.
#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Appends a group header to `list`; add the group's rows as its children.
// The header itself cannot be selected.
QTreeWidgetItem* AddListGroup(QTreeWidget* list, const QString& header);
