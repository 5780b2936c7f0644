// Writes a Kdenlive transition description for each plugin into the folder
// given as the argument: frei0r_varcanza_NAME.xml, from the plugins' own
// parameters, so that the descriptions cannot drift from them.

#include "transition.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace varcanza;

std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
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

// "by-rows" -> "By rows".
std::string Title(std::string_view name)
{
    std::string title(name);
    for (char& c : title)
        c = c == '-' ? ' ' : c;
    if (!title.empty())
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

// Adds `item` to a list separated by `separator`.
void Append(std::string& list, char separator, std::string_view item)
{
    if (!list.empty())
        list += separator;
    list += item;
}

// A double as the plugin reads it back to the same whole number.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The most whole numbers a count's list offers; a wider count gets a number box.
constexpr std::int32_t MaxListed = 50;

std::string Description(const EffectInfo& effect)
{
    f0r_plugin_info_t plugin{};
    frei0r::GetPluginInfo(effect.id, &plugin);
    const std::string tag = "frei0r.varcanza_" + std::string(effect.name);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n"
        << "<transition tag=\"" << tag << "\" id=\"" << tag << "\">\n"
        << "    <name>" << Escaped(plugin.name) << "</name>\n"
        << "    <description>" << Escaped(plugin.explanation) << "</description>\n"
        << "    <author>" << Escaped(plugin.author) << "</author>\n";
    // A fresh instance's values are the defaults.
    frei0r::Transition defaults(effect.id, 1, 1);
    for (int index = 0; index < plugin.num_params; ++index) {
        f0r_param_info_t param{};
        frei0r::GetParamInfo(effect.id, &param, index);
        const std::string name = param.name;
        if (name == "position") {
            // The position runs over the transition; the switch plays it backwards.
            xml << "    <parameter type=\"switch\" name=\"position\" min=\"0=0;-1=1\" max=\"0=1;-1=0\" default=\"0=0;-1=1\">\n"
                << "        <name>Reverse</name>\n    </parameter>\n";
        } else if (name == "easing") {
            std::string list, shown;
            for (const std::string_view easing : EasingNames) {
                Append(list, ';', easing);
                Append(shown, ',', Title(easing));
            }
            char* value = nullptr;
            defaults.GetParameter(&value, index);
            xml << "    <parameter type=\"list\" name=\"easing\" default=\"" << value << "\" paramlist=\"" << list << "\">\n"
                << "        <paramlistdisplay>" << shown << "</paramlistdisplay>\n"
                << "        <name>Easing</name>\n    </parameter>\n";
        } else if (name == "softness") {
            // Shown in percent: Kdenlive sends the number shown divided by the factor.
            double value = 0;
            defaults.GetParameter(&value, index);
            xml << "    <parameter type=\"constant\" name=\"softness\" default=\"" << Number(value * 100)
                << "\" min=\"0\" max=\"100\" factor=\"100\" suffix=\"%\">\n"
                << "        <name>Softness</name>\n    </parameter>\n";
        } else {
            double value = 0;
            defaults.GetParameter(&value, index);
            const EffectOption& option = effect.optionSlots[static_cast<std::size_t>(index - 1)];
            if (param.type == F0R_PARAM_BOOL) {
                xml << "    <parameter type=\"bool\" name=\"" << name << "\" default=\"" << Number(value)
                    << "\" min=\"0\" max=\"1\">\n";
            } else if (option.usualMax - option.usualMin > MaxListed) {
                // Too many numbers for a list: a number box over the usual range,
                // sent as its share of the range.
                const std::int32_t span = option.usualMax - option.usualMin;
                xml << "    <parameter type=\"constant\" name=\"" << name << "\" default=\""
                    << Number(std::round(value * span)) << "\" min=\"0\" max=\"" << span << "\" factor=\"" << span
                    << "\">\n";
            } else {
                // A whole number each: the list shows the numbers and sends their doubles.
                std::string list, shown;
                for (std::int32_t n = option.usualMin; n <= option.usualMax; ++n) {
                    Append(list, ';', Number(static_cast<double>(n - option.usualMin) / (option.usualMax - option.usualMin)));
                    Append(shown, ',', std::to_string(n));
                }
                xml << "    <parameter type=\"list\" name=\"" << name << "\" default=\"" << Number(value)
                    << "\" paramlist=\"" << list << "\">\n"
                    << "        <paramlistdisplay>" << shown << "</paramlistdisplay>\n";
            }
            xml << "        <name>" << Escaped(Title(name)) << "</name>\n    </parameter>\n";
        }
    }
    xml << "</transition>\n";
    return xml.str();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const EffectInfo& effect : Catalogue) {
        const std::string path = std::string(argv[1]) + "/frei0r_varcanza_" + std::string(effect.name) + ".xml";
        std::ofstream file(path, std::ios::binary);
        file << Description(effect);
        file.close();
        if (!file) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
