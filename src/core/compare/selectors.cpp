/*
 * Turns one typed entry into an XPath string or a reason for refusing it. CompileSelector keeps an
 * entry that starts with a slash as it stands and hands the rest to CompileCss, which works down
 * through Compound to the attribute and pseudo-class tests. They share one TCssReader, and each
 * returns the XPath for what it has just consumed. Text that does not fit throws TBadSelector,
 * which CompileSelector turns into the error. Either kind of entry must parse in libxml2 before it
 * is returned as XPath.
 */
#include "compare/selectors.h"

#include <libxml/xpath.h>

#include <QStringList>
#include <stdexcept>

namespace {

// Thrown inside the compiler only, with the reason for the dialog.
struct TBadSelector : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Holds a reference, so the string must outlive the reader. Past the end Peek gives a null
// character, which is neither a delimiter nor a name character, so callers may look ahead without
// asking AtEnd first.
struct TCssReader {
  const QString& Css;
  qsizetype At = 0;

  bool AtEnd() const { return At >= Css.size(); }
  QChar Peek() const { return AtEnd() ? QChar() : Css[At]; }
  bool SkipBlanks() {
    const qsizetype start = At;
    while (!AtEnd() && Peek().isSpace()) ++At;
    return At > start;
  }
  static bool IsNameChar(QChar C) { return C.isLetterOrNumber() || C == '-' || C == '_'; }
  QString Name(const char* What) {
    const qsizetype start = At;
    while (!AtEnd() && IsNameChar(Peek())) ++At;
    if (At == start)
      throw TBadSelector(QStringLiteral("%1 expected at character %2").arg(What).arg(At + 1).toStdString());
    return Css.mid(start, At - start);
  }
  void Expect(QChar C) {
    if (Peek() != C)
      throw TBadSelector(QStringLiteral("\"%1\" expected at character %2").arg(C).arg(At + 1).toStdString());
    ++At;
  }
};

// XPath 1.0 has no escape inside a string, so the value is wrapped in a kind of quote it does not
// hold.
QString Literal(const QString& Value) {
  if (!Value.contains('\'')) return '\'' + Value + '\'';
  if (!Value.contains('"')) return '"' + Value + '"';
  throw TBadSelector("a value may not hold both kinds of quote");
}

// An unquoted value is read as a name: in [href=a/b] it stops at the slash, and the test then
// fails for want of its closing bracket.
QString AttributeValue(TCssReader& In) {
  const QChar quote = In.Peek();
  if (quote != '"' && quote != '\'') return In.Name("a value");
  ++In.At;
  const qsizetype start = In.At;
  while (!In.AtEnd() && In.Peek() != quote) ++In.At;
  if (In.AtEnd()) throw TBadSelector("a quoted value is not closed");
  const QString value = In.Css.mid(start, In.At - start);
  ++In.At;
  return value;
}

QString AttributeTest(TCssReader& In) {
  In.SkipBlanks();
  const QString name = '@' + In.Name("an attribute name").toLower();
  In.SkipBlanks();
  if (In.Peek() == ']') {
    ++In.At;
    return '[' + name + ']';
  }
  QString op;
  if (In.Peek() != '=') {
    op = In.Peek();
    ++In.At;
  }
  In.Expect('=');
  In.SkipBlanks();
  const QString value = Literal(AttributeValue(In));
  In.SkipBlanks();
  In.Expect(']');
  if (op.isEmpty()) return '[' + name + '=' + value + ']';
  if (op == "*") return "[contains(" + name + ',' + value + ")]";
  if (op == "^") return "[starts-with(" + name + ',' + value + ")]";
  // Compares the tail: for a.pdf and .pdf it starts at 5-4+1=2 and finds .pdf. A value longer than
  // the attribute puts the start below 1, so the whole, shorter attribute is compared and does not
  // match.
  if (op == "$")
    return "[substring(" + name + ",string-length(" + name + ")-string-length(" + value + ")+1)=" + value +
           ']';
  // The blanks added on both sides make only whole words match: " new " is found in " old new "
  // but not in " newer ".
  if (op == "~")
    return "[contains(concat(' ',normalize-space(" + name + "),' '),concat(' '," + value + ",' '))]";
  throw TBadSelector(QStringLiteral("unknown attribute test \"%1=\"").arg(op).toStdString());
}

// Counts siblings of every element type, as CSS does; a plain [3] after a type would count that
// type alone. :nth-child(3) asks for 2 siblings before it, and the first child, with 0 before it,
// is odd.
QString PseudoClass(TCssReader& In) {
  const QString name = In.Name("a pseudo-class").toLower();
  if (name == "first-child") return "[not(preceding-sibling::*)]";
  if (name != "nth-child")
    throw TBadSelector(QStringLiteral("unknown pseudo-class \":%1\"").arg(name).toStdString());
  In.Expect('(');
  In.SkipBlanks();
  const QString n = In.Name("a number").toLower();
  In.SkipBlanks();
  In.Expect(')');
  if (n == "odd") return "[count(preceding-sibling::*) mod 2=0]";
  if (n == "even") return "[count(preceding-sibling::*) mod 2=1]";
  bool ok = false;
  const int index = n.toInt(&ok);
  if (!ok || index < 1)
    throw TBadSelector(QStringLiteral(":nth-child needs a number from 1, not \"%1\"").arg(n).toStdString());
  return "[count(preceding-sibling::*)=" + QString::number(index - 1) + ']';
}

// One compound selector: a type or "*", then any number of #id, .class, [attribute] and :pseudo tests.
QString Compound(TCssReader& In) {
  QString step = "*";
  bool any = true;
  if (In.Peek() == '*')
    ++In.At;
  else if (TCssReader::IsNameChar(In.Peek()))
    step = In.Name("an element name").toLower();
  else
    any = false;
  for (;;) {
    const QChar c = In.Peek();
    if (c == '#') {
      ++In.At;
      step += "[@id=" + Literal(In.Name("an id")) + ']';
    } else if (c == '.') {
      ++In.At;
      step += "[contains(concat(' ',normalize-space(@class),' ')," + Literal(' ' + In.Name("a class") + ' ') +
              ")]";
    } else if (c == '[') {
      ++In.At;
      step += AttributeTest(In);
    } else if (c == ':') {
      ++In.At;
      step += PseudoClass(In);
    } else {
      break;
    }
    any = true;
  }
  // Reached with nothing consumed after a trailing comma or a doubled ">"; without this test the
  // empty place would pass as "*".
  if (!any)
    throw TBadSelector(QStringLiteral("a selector expected at character %1").arg(In.At + 1).toStdString());
  return step;
}

QString CompileCss(const QString& Css) {
  TCssReader in{Css};
  QStringList alternatives;
  for (;;) {
    in.SkipBlanks();
    QString path = "//" + Compound(in);
    for (;;) {
      // A blank is a combinator only when no end, comma or ">" follows it: "div p" gives //div//p,
      // while "div > p" gives //div/p.
      const bool blank = in.SkipBlanks();
      if (in.AtEnd() || in.Peek() == ',') break;
      if (in.Peek() == '>') {
        ++in.At;
        in.SkipBlanks();
        path += '/' + Compound(in);
      } else if (blank) {
        path += "//" + Compound(in);
      } else {
        throw TBadSelector(
            QStringLiteral("unexpected \"%1\" at character %2").arg(in.Peek()).arg(in.At + 1).toStdString());
      }
    }
    alternatives << path;
    if (in.AtEnd()) break;
    ++in.At;
  }
  return alternatives.join(" | ");
}

bool XPathParses(const QString& XPath) {
  xmlXPathCompExprPtr compiled =
      xmlXPathCompile(reinterpret_cast<const xmlChar*>(XPath.toUtf8().constData()));
  if (!compiled) return false;
  xmlXPathFreeCompExpr(compiled);
  return true;
}

// libxml2 prints every XPath error on standard error unless told otherwise; the dialog says it instead.
void QuietErrors(void*, const char*, ...) {}

}  // namespace

TSelector CompileSelector(const QString& Entry) {
  const QString entry = Entry.trimmed();
  if (entry.isEmpty()) return {{}, QStringLiteral("an empty selector")};
  xmlSetGenericErrorFunc(nullptr, QuietErrors);
  if (entry.startsWith('/')) {
    if (XPathParses(entry)) return {entry, {}};
    return {{}, QStringLiteral("not an XPath expression")};
  }
  try {
    const QString xpath = CompileCss(entry);
    // The reader lets a name begin with a digit, so 1a compiles to //1a, which XPath refuses; this
    // catches what CompileCss lets through.
    if (!XPathParses(xpath)) return {{}, QStringLiteral("not a selector we can read")};
    return {xpath, {}};
  } catch (const TBadSelector& bad) {
    return {{}, QString::fromStdString(bad.what())};
  }
}
