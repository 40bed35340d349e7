#pragma once
// Where the unread change of a page lies, when nothing in memory says so any more: after a restart, a
// batch run, or a retrieval that found nothing new since the change. The place of a change is kept in
// memory only, so it is worked out again from the current copy and the newest kept copy, the one the
// current copy replaced, compared by the item's rules as the retrieval compared them.
class TmyOutlineItem;

// For an unread page item whose ChangePos is 0: sets ChangePos and CompareNote as the retrieval that
// stored the change set them; without an earlier copy to compare with, the note says why there is no
// place to go to.
void RecoverChangePos(TmyOutlineItem* Item);
