#pragma once
// The character references of HTML text, as browsers write bookmark titles: decoded on import, and
// written back the way browsers write them, so their files round-trip exactly.
#include <QString>

// Named references (&amp; &lt; &gt; &quot; &apos; &nbsp;) and numeric ones (&#39; &#x27;) become their
// characters; an "&" that starts none of them is kept as it stands.
QString DecodeEntities(const QString& Text);
// "&", "<", ">", '"' and "'" as &amp; &lt; &gt; &quot; &#39;; everything else as it stands.
QString EncodeEntities(const QString& Text);
