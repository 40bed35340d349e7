#pragma once
// The cache ids of the lines a reader has just appended. A reader leaves in each item's CacheID the id
// its file stored (0 when none); this step gives every item its id of this installation and lets page
// items find their stored copies again.
class TOutlineTree;

// From line FirstLine to the last, in item order: every item draws a fresh id from the cache, a folder
// gives its back at once. With KeepStoredIDs a page item then takes its stored id when the cache index
// has no line for that id or the line names the item's own path, gives its fresh id back and looks up
// its cache file; the cache's last id ends at least at the item's id.
void AssignCacheIDs(TOutlineTree& Outline, int FirstLine, bool KeepStoredIDs);
