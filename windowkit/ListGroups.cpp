/*
 * Adds a bold header row that spans the whole width of a tree list; enabled but not selectable.
 */
#include "windowkit/ListGroups.h"

#include <QTreeWidget>

QTreeWidgetItem* AddListGroup(QTreeWidget* list, const QString& header)
{
    auto* group = new QTreeWidgetItem(list, {header});
    group->setFlags(Qt::ItemIsEnabled);
    group->setFirstColumnSpanned(true);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    return group;
}
