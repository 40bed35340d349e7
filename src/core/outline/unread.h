#pragma once
// Unread pages at a glance: counting them under a folder and walking from one to the next.
#include "outline/outlinetree.h"

// A page item whose last change the user has not looked at.
bool IsUnread(const TmyOutlineItem* Item);
// The unread page items below the line (the line itself not counted).
int UnreadCount(const TOutlineTree& Tree, int Index);
// The next line after From in tree order that holds an unread page item, going round from the first
// line; 0 when no line does.
int NextUnreadLine(const TOutlineTree& Tree, int From);
// Marks every page item of lines First..Last read; returns the items it changed.
std::vector<TmyOutlineItem*> MarkLinesRead(const TOutlineTree& Tree, int First, int Last);
