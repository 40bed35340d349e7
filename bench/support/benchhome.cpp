/*
 * Sets the home folder first, then the cache folder, index and retrieval limits; Cache stays
 * allocated on return.
 */
#include "benchhome.h"

#include "app/settings.h"
#include "cache/cacheindex.h"

void StartBenchHome(const QTemporaryDir& Home) {
  qputenv("PAGEMOLE_HOME", Home.path().toLocal8Bit());
  CacheDir = DefaultCacheDir();
  EnsureCacheIndex();
  Cache = new TmyCache();
  Settings.MaxRetrievalLevel = 10;
  Settings.MaxPerHost = 10;
  Settings.ConditionalRequests = 0;
}
