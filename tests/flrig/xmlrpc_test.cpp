/*
 * Tests the XML-RPC reader and writer against each other and against fixed text. Hand-written
 * documents go through parseCall, while the output of formatResponse, formatFault and formatCall
 * is read back with parseResponse or parseCall. Small helpers wrap one value fragment in a
 * complete call, so a table row shows little more than the part under test. Accepted values are
 * compared by content and by JSON type, and refused documents must also leave a reason. The
 * nesting limit is probed on both sides, at kMaxDepth and one level past it.
 */
#include "flrig/xmlrpc.h"

#include <gtest/gtest.h>

#include <string>

namespace tav::flrig {
namespace {

// The text is pasted in as it is, with no escaping, so a row can inject markup, line ends or
// broken XML. The accepting loop below expects the method name rig.x from here.
std::string call(const std::string& params) {
    return "<?xml version=\"1.0\"?><methodCall><methodName>rig.x</methodName><params>" + params +
           "</params></methodCall>";
}
// Adds no type tag: param("USB") gives the untyped form, and a typed row brings its own inner
// element, such as <i4>5</i4>.
std::string param(const std::string& value) {
    return "<param><value>" + value + "</value></param>";
}

struct Good {
    const char* what;
    std::string xml;
    // The JSON type counts as well as the value, so write 14074000.0 for a double and 7 for an
    // integer.
    Json param;
};

// What the clients send: Hamlib (untyped values, a clientid instruction, CR LF), Python's
// xmlrpc.client (typed, new lines), and the rest of the value vocabulary.
TEST(ParseCall, ValuesClientsSend) {
    // Spaces inside an untyped value are data and stay, while line ends between elements and
    // spaces around a number are dropped. In the entities row, &#65; is A in decimal, &#x42; is B
    // in hexadecimal, and &#xe9; becomes the two UTF-8 bytes c3 a9.
    const Good rows[] = {
        {"hamlib double",
         "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(4242)\"?>\r\n<methodCall><methodName>"
         "rig.x</methodName>\r\n<params><param><value><double>14074000</double></value></param>"
         "</params></methodCall>\r\n",
         14074000.0},
        {"untyped is text", call(param("USB")), "USB"},
        {"untyped keeps spaces", call(param(" A B ")), " A B "},
        {"python int", call("\n<param>\n<value><int>1</int></value>\n</param>\n"), 1},
        {"i4 negative", call(param("<i4>-12</i4>")), -12},
        {"i8 wide", call(param("<i8>9000000000</i8>")), 9000000000LL},
        {"boolean", call(param("<boolean>1</boolean>")), true},
        {"string typed", call(param("<string>DATA-U</string>")), "DATA-U"},
        {"empty string", call(param("<string></string>")), ""},
        {"empty string element", call(param("<string/>")), ""},
        {"empty untyped", call(param("")), ""},
        {"entities", call(param("a&lt;b&gt;&amp;&quot;&apos;&#65;&#x42;&#xe9;")),
         "a<b>&\"'AB\xc3\xa9"},
        {"cdata", call(param("<string><![CDATA[<FA;>]]></string>")), "<FA;>"},
        {"comment inside", call(param("<!-- x --><i4>5</i4>")), 5},
        {"array",
         call(param("<array><data><value>A</value><value><i4>2</i4></value></data></array>")),
         Json::array({"A", 2})},
        {"empty array", call(param("<array><data></data></array>")), Json::array()},
        {"struct",
         call(param("<struct><member><name>k</name><value><double>1.5</double></value></member>"
                    "</struct>")),
         Json{{"k", 1.5}}},
        {"nil", call(param("<nil/>")), Json()},
        {"number with spaces", call(param("<int> 7 </int>")), 7},
    };
    for (const auto& r : rows) {
        std::string why;
        const auto c = parseCall(r.xml, &why);
        // Must be an ASSERT: the lines below dereference the result, which is empty when parsing
        // fails.
        ASSERT_TRUE(c) << r.what << ": " << why;
        EXPECT_EQ(c->method, "rig.x") << r.what;
        ASSERT_EQ(c->params.size(), 1u) << r.what;
        // Json holds 1 and 1.0 equal, so the value alone would not notice an integer read as a
        // double; the type is compared too.
        EXPECT_TRUE(c->params[0] == r.param && c->params[0].type() == r.param.type())
            << r.what << ": " << c->params[0];
    }
    // The params element may be left out or be empty; both mean a call without arguments.
    const auto none =
        parseCall("<methodCall><methodName>main.get_version</methodName></methodCall>");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->params.empty());
    EXPECT_TRUE(parseCall("<methodCall><methodName>a</methodName><params/></methodCall>"));
}

// Wraps an integer in `depth` arrays, from the inside out: 0 gives the bare integer, 2 an array
// holding an array that holds it.
std::string nested(int depth) {
    std::string v = "<i4>1</i4>";
    for (int i = 0; i < depth; ++i) v = "<array><data><value>" + v + "</value></data></array>";
    return call(param(v));
}

// Refused, with a reason, and without reading past the input or recursing without bound.
TEST(ParseCall, HostileAndMalformedAreRefused) {
    // The numeric rows sit at or past an edge: 2147483648 is one more than a signed 32-bit integer
    // holds, 1e999 is too large for a finite double, and x110000 is one past the last Unicode code
    // point. In the unterminated cdata row the closing tags are swallowed as text, because no ]]>
    // ends the section.
    const std::pair<const char*, std::string> rows[] = {
        {"empty", ""},
        {"not xml", "GET / HTTP/1.1"},
        {"doctype", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + call(param("&a;"))},
        {"unknown entity", call(param("&a;"))},
        {"bad character reference", call(param("&#0;"))},
        {"surrogate reference", call(param("&#xD800;"))},
        {"reference past unicode", call(param("&#x110000;"))},
        {"unterminated reference", call(param("&amp"))},
        {"unterminated", "<methodCall><methodName>x</methodName><params><param><value>"},
        {"unterminated comment", "<!-- <methodCall>"},
        {"unterminated cdata", call(param("<string><![CDATA[x</string>"))},
        {"text after the document", call("") + "<x/>"},
        {"wrong root", "<methodResponse/>"},
        {"attributes", "<methodCall a=\"1\"><methodName>x</methodName></methodCall>"},
        {"bad method name", "<methodCall><methodName>a b</methodName></methodCall>"},
        {"empty method name", "<methodCall><methodName></methodName></methodCall>"},
        {"int overflow", call(param("<i4>2147483648</i4>"))},
        {"int not a number", call(param("<int>1x</int>"))},
        {"double not finite", call(param("<double>1e999</double>"))},
        {"boolean 2", call(param("<boolean>2</boolean>"))},
        {"unknown type", call(param("<float>1</float>"))},
        {"text beside a type", call(param("x<i4>1</i4>"))},
        {"empty int", call(param("<i4/>"))},
        {"mismatched close", call(param("<i4>1</int>"))},
        {"too deep", nested(kMaxDepth + 1)},
        {"struct without name", call(param("<struct><member><value>1</value></member></struct>"))},
    };
    for (const auto& [what, xml] : rows) {
        // Fresh for each row, so a reason left by an earlier row cannot hide a refusal that gives
        // none.
        std::string why;
        EXPECT_FALSE(parseCall(xml, &why)) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
    // Together with the too deep row this fixes the limit exactly: kMaxDepth arrays pass and one
    // more is refused.
    EXPECT_TRUE(parseCall(nested(kMaxDepth))) << "as deep as allowed";
}

// Every prefix of a valid call is refused (nothing is read past the end).
TEST(ParseCall, EveryTruncationIsRefused) {
    const std::string full =
        call(param("<struct><member><name>a</name><value><array><data>"
                   "<value>x&amp;y</value></data></array></value></member>"
                   "</struct>"));
    // Checked first, since a document that was invalid when whole would let the loop below pass
    // for the wrong reason.
    ASSERT_TRUE(parseCall(full));
    // Runs from the empty text to the document without its final '>'; the whole text is left out
    // because n stops before full.size().
    for (size_t n = 0; n < full.size(); ++n) EXPECT_FALSE(parseCall(full.substr(0, n))) << n;
}

TEST(Format, ResponsesReadBack) {
    // The text "14074000" must come back as text and not as a number, and 9000000000 needs more
    // than the 32 bits of an i4.
    const Json values[] = {"14074000",
                           "",
                           "a<b&c",
                           7,
                           -3,
                           9000000000LL,
                           2.5,
                           true,
                           Json::array({"2400", ""}),
                           Json{{"k", Json::array({1, "x"})}}};
    for (const auto& v : values) {
        const std::string xml = formatResponse(v);
        const auto r = parseResponse(xml);
        ASSERT_TRUE(r) << xml;
        EXPECT_FALSE(r->fault);
        EXPECT_TRUE(r->value == v && r->value.type() == v.type()) << xml;
        // Hamlib reads line by line up to this closing tag
        EXPECT_TRUE(xml.ends_with("</methodResponse>\r\n"));
        EXPECT_TRUE(xml.starts_with("<?xml"));
    }
    // A fault comes back through the same parseResponse: the flag is set and the value is a struct
    // with the code and the text.
    const auto fault = parseResponse(formatFault(-1, "unknown method name: x"));
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->fault);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(fault->value, (Json{{"faultCode", -1}, {"faultString", "unknown method name: x"}}));
    const auto back = parseCall(formatCall("rig.set_vfoA", {14074000.0, "A"}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method, "rig.set_vfoA");
    EXPECT_EQ(back->params, (std::vector<Json>{14074000.0, "A"}));
}

// Strings are untyped and an empty one has no inner tag: Hamlib's reader takes the token after
// <value> as the value, and would read "/string" for "<string></string>".
TEST(Format, StringsAsFlrigWritesThem) {
    // Searching for the exact text is needed here: a round trip would also succeed if strings were
    // written with a type tag.
    EXPECT_NE(formatResponse("USB").find("<value>USB</value>"), std::string::npos);
    EXPECT_NE(formatResponse(Json::array({"2400", ""})).find("<value>2400</value><value></value>"),
              std::string::npos);
    EXPECT_NE(formatResponse(1).find("<value><i4>1</i4></value>"), std::string::npos);
}

}  // namespace
}  // namespace tav::flrig
