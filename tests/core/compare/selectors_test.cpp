/*
 * Runs selectors against one small page and compares the text they let through. CompileSelector
 * turns a selector into an XPath or an error, and ReadPageText applies selectors to keep or drop
 * parts of the page.
 */
#include "compare/selectors.h"

#include <gtest/gtest.h>

#include "compare/pagetext.h"
#include "server_fixture.h"

TEST(Selectors, CssAndXPathOnAFixturePage) {
  const QByteArray page = HttpResponse(
      "<html><body><div id=\"main\"><p class=\"a b\">one</p><p>two</p>"
      "<ul><li>x</li><li data-k=\"v1\">y</li><li data-k=\"zv2z\">z</li></ul></div>"
      "<div class=\"side\"><p>three</p><section><span>four</span></section></div></body></html>");
  // Matches are read in page order, not in the order of the list: ".side p, #main .a" gives "one
  // three".
  const struct {
    const char* Selector;
    const char* Text;
  } cases[] = {
      {"p", "one two three"},
      {"#main > p", "one two"},
      {".b", "one"},
      {"P.A", ""},  // class names keep their case
      {"li:nth-child(2)", "y"},
      {"li:first-child", "x"},
      {"[data-k]", "y z"},
      {"li[data-k=v1]", "y"},
      {"li[data-k=\"v1\"]", "y"},
      {"[data-k*=v2]", "z"},
      {"[data-k^=z]", "z"},
      {"[data-k$=2z]", "z"},
      {"div span", "four"},
      {"div > span", ""},
      {".side p, #main .a", "one three"},
      {"*#main ul", "x y z"},
      {"/html/body/div[2]/p", "three"},
      {"//li[last()]", "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Selector);
    EXPECT_TRUE(CompileSelector(c.Selector).Error.isEmpty())
        << CompileSelector(c.Selector).Error.toStdString();
    const TPageText text = ReadPageText(page, {c.Selector});
    EXPECT_EQ(text.Text, c.Text);
    // An empty expected text stands for a selector that is valid but matches nothing, which must
    // be flagged and not reported as an error.
    EXPECT_EQ(text.NothingToWatch, QByteArray(c.Text).isEmpty());
  }
  // The ignored parts are taken out of the watched one: #main without its list and p.a leaves
  // "two".
  EXPECT_EQ(ReadPageText(page, {"#main"}, {"ul", "p.a"}).Text, "two");
}

TEST(Selectors, RefusedWithAReason) {
  for (const char* bad :
       {"", "p[", "##", "p:hover", "li:nth-child(0)", "a > > b", "p[x=\"1]", "/html/[", "p,"}) {
    // Names the selector in a failure, as the checks below would look alike for all of them.
    SCOPED_TRACE(bad);
    const TSelector selector = CompileSelector(bad);
    EXPECT_TRUE(selector.XPath.isEmpty());
    EXPECT_FALSE(selector.Error.isEmpty());
  }
}
