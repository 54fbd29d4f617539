/*
 * Writes a laid-out chart as SVG text. renderSvg asks layOut for the scene and appends its
 * elements to one string in painting order, since SVG paints later elements over earlier ones.
 * Small helpers format one element or attribute list each; the chart's strings pass through xml
 * and coordinates through num, so neither markup characters nor the locale can upset the document.
 */
#include "chart/svg.h"

#include <charconv>

#include "chart/layout.h"

namespace chart {

namespace {

// An apostrophe needs no escape because attributes are written in double quotes. Going byte by
// byte keeps UTF-8 intact, as no byte of a multi-byte character equals an ASCII one. Control
// characters pass through, so they must be gone beforehand (cleanText).
std::string xml(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Coordinates with two decimals, whatever the locale.
std::string num(double v, int decimals = 2)
{
    // The largest double has 309 digits before the point, so 400 leaves room for sign, point and
    // the few decimals used here.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{})
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    std::string s(buf, r.ptr);
    // A small negative such as -0.001 comes out as "-0.00"; without its sign it reads "0.00".
    if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-')
        s.erase(0, 1);
    return s;
}

// Starts with a space, so it can follow a tag name or another attribute directly.
std::string strokeAttributes(const Stroke& s)
{
    return " stroke=\"" + xml(s.colour) + "\" stroke-width=\"" + num(s.width, 1) + "\"" +
           (s.dashed ? " stroke-dasharray=\"6 4\"" : "") +
           (s.opacity < 1 ? " stroke-opacity=\"" + num(s.opacity, 2) + "\"" : "");
}

// withStroke is false inside a group that already carries the stroke, as for the grid and the
// ticks.
std::string line(const Line& l, bool withStroke)
{
    return "<line x1=\"" + num(l.from.x) + "\" y1=\"" + num(l.from.y) + "\" x2=\"" + num(l.to.x) + "\" y2=\"" +
           num(l.to.y) + "\"" + (withStroke ? strokeAttributes(l.stroke) : "") + "/>\n";
}

// Gives attributes without the tag, so that callers can add a fill or close the element
// themselves.
std::string rect(const Box& b)
{
    return "x=\"" + num(b.left) + "\" y=\"" + num(b.top) + "\" width=\"" + num(b.right - b.left) + "\" height=\"" +
           num(b.bottom - b.top) + "\"";
}

std::string text(const Text& t)
{
    std::string s = "<text";
    // Turned text moves the origin to its anchor first and then rotates about it; in the other
    // order the position itself would swing round the picture's corner.
    if (t.rotation == 0)
        s += " x=\"" + num(t.at.x) + "\" y=\"" + num(t.at.y) + "\"";
    else
        s += " transform=\"translate(" + num(t.at.x) + " " + num(t.at.y) + ") rotate(" + std::to_string(t.rotation) +
             ")\"";
    // From here on, what equals a default is left out: start is SVG's own anchor, and the default
    // font size stands on the svg element.
    if (t.anchor != Anchor::start)
        s += t.anchor == Anchor::middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    if (t.font.size != Font{}.size)
        s += " font-size=\"" + num(t.font.size, 1) + "\"";
    if (t.font.bold)
        s += " font-weight=\"bold\"";
    return s + ">" + xml(t.text) + "</text>\n";
}

} // namespace

std::string renderSvg(const Chart& chart)
{
    const Scene scene = layOut(chart);
    const std::string w = num(scene.width, 0), h = num(scene.height, 0);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" + h +
                    "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"" + std::string(fontFamily()) +
                    ", sans-serif\" font-size=\"" + num(Font{}.size, 0) + "\">\n";
    s += "<title>" + xml(scene.title) + "</title>\n";
    s += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    s += "<defs><clipPath id=\"plot\"><rect " + rect(scene.plot) + "/></clipPath></defs>\n";

    for (const Fill& f : scene.bands)
        s += "<rect " + rect(f.box) + " fill=\"" + xml(f.colour) + "\" fill-opacity=\"" + num(f.opacity, 2) + "\"/>\n";
    if (!scene.grid.empty()) {
        // The first line's stroke serves the whole group, so the grid's lines must all share one
        // stroke.
        s += "<g" + strokeAttributes(scene.grid.front().stroke) + ">\n";
        for (const Line& l : scene.grid)
            s += line(l, false);
        s += "</g>\n";
    }
    // The clip cuts off series that run beyond the axes. Without fill="none" a viewer would fill
    // each polyline as a closed black area.
    s += "<g clip-path=\"url(#plot)\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    for (const Path& p : scene.paths) {
        if (p.points.empty())
            continue;
        std::string points;
        for (const Point& q : p.points)
            points += (points.empty() ? "" : " ") + num(q.x) + "," + num(q.y);
        s += "<polyline points=\"" + points + "\"" + strokeAttributes(p.stroke) + "/>\n";
    }
    for (const Dot& d : scene.dots)
        s += "<circle cx=\"" + num(d.centre.x) + "\" cy=\"" + num(d.centre.y) + "\" r=\"" + num(d.radius, 1) +
             "\" fill=\"" + xml(d.colour) + "\" stroke=\"none\"/>\n";
    for (const Line& l : scene.leaders)
        s += line(l, true);
    s += "</g>\n";
    // Frame and ticks take this group's black stroke; the strokes stored with the ticks are not
    // read.
    s += "<g stroke=\"#000000\" stroke-width=\"1\" fill=\"none\">\n<rect " + rect(scene.plot) + "/>\n";
    for (const Line& l : scene.ticks)
        s += line(l, false);
    s += "</g>\n";
    if (!scene.keys.empty()) {
        s += "<g fill=\"none\">\n";
        for (const Line& l : scene.keys)
            s += line(l, true);
        s += "</g>\n";
    }
    if (!scene.backdrops.empty()) {
        s += "<g fill=\"#ffffff\" fill-opacity=\"" + num(kBackdropOpacity, 2) + "\">\n";
        for (const Box& b : scene.backdrops)
            s += "<rect " + rect(b) + "/>\n";
        s += "</g>\n";
    }
    s += "<g fill=\"#000000\">\n";
    for (const Text& t : scene.texts)
        s += text(t);
    s += "</g>\n</svg>\n";
    return s;
}

} // namespace chart
