/*
 * Picks outputs, views and the state of one layer out of the text of weston's scene graph with
 * regular expressions; places come in the order of the text, and an entry that does not fit its
 * pattern is skipped without an error.
 */
#include "app/tests/weston_scene.h"

#include <QPoint>
#include <QSize>

#include <regex>

namespace {

// An area "position: (x1, y1) -> (x2, y2)" from the match's groups at `first` on.
QRect AreaOf(const std::smatch& m, int first) {
    const QPoint from(std::stoi(m[first]), std::stoi(m[first + 1]));
    const QPoint to(std::stoi(m[first + 2]), std::stoi(m[first + 3]));
    // The second corner is exclusive: (0, 0) -> (800, 600) is 800 wide, where QRect's constructor
    // from two points would make it 801.
    return {from, QSize(to.x() - from.x(), to.y() - from.y())};
}

}  // namespace

std::vector<ScenePlace> SceneOutputs(const std::string& scene) {
    // The lazy gap ends at the first scale after the position.
    static const std::regex output(
        R"(Output [0-9]+ \(([^)]*)\):\s*position: \((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\)[\s\S]*?scale: ([0-9]+))");
    std::vector<ScenePlace> places;
    for (auto it = std::sregex_iterator(scene.begin(), scene.end(), output);
         it != std::sregex_iterator(); ++it)
        places.push_back({(*it)[1], AreaOf(*it, 2), std::stoi((*it)[6])});
    return places;
}

std::vector<ScenePlace> SceneViews(const std::string& scene) {
    static const std::regex view(
        R"(View [0-9a-z]+(?:-[0-9]+)* \(role ([^,]*),[^\n]*\n(?:\s*\[[^\n]*\]\n)*\s*position: \((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\))");
    std::vector<ScenePlace> places;
    for (auto it = std::sregex_iterator(scene.begin(), scene.end(), view);
         it != std::sregex_iterator(); ++it)
        places.push_back({(*it)[1], AreaOf(*it, 2)});
    return places;
}

bool FadeLayerEmpty(const std::string& scene) {
    static const std::regex curtain(R"(Layer [0-9]+ \(pos 0xffffffff\):\s*View )");
    // A text without layers, such as the empty one of a failed read, counts as not ready, so that
    // the caller's poll goes on.
    return scene.find("Layer ") != std::string::npos && !std::regex_search(scene, curtain);
}
