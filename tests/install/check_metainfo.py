"""What a software centre reads in the AppStream file beyond what appstreamcli
insists on: both languages, the launchable menu entry, the licences, the content
rating, the developer and this version's release."""
import os
import sys
import xml.etree.ElementTree as ET

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def main(metainfo, applications, version):
    root = ET.parse(metainfo).getroot()
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    app_id = root.findtext("id")
    expect(os.path.basename(metainfo) == "%s.metainfo.xml" % app_id, "the file is named after its id")
    for tag in ("name", "summary"):
        langs = {e.get(XML_LANG) for e in root.findall(tag) if (e.text or "").strip()}
        expect(langs >= {None, "fr"}, "%s in English and French (found %s)" % (tag, sorted(map(str, langs))))
    paragraphs = {p.get(XML_LANG) for p in root.findall("description/p") if (p.text or "").strip()}
    expect(paragraphs >= {None, "fr"}, "description in English and French")
    launchables = [e.text for e in root.findall("launchable") if e.get("type") == "desktop-id"]
    expect(launchables == ["%s.desktop" % app_id], "launches its own desktop entry (found %s)" % launchables)
    for desktop in launchables:
        expect(os.path.isfile(os.path.join(applications, desktop)), "%s is installed" % desktop)
    expect((root.findtext("metadata_license") or "").strip() != "", "metadata_license")
    expect((root.findtext("project_license") or "").strip() != "", "project_license")
    expect(root.find("content_rating") is not None, "content_rating")
    developers = root.findall("developer")
    expect(len(developers) == 1 and (developers[0].get("id") or "").strip() != ""
           and (developers[0].findtext("name") or "").strip() != "",
           "one developer with an id and a name")
    expect(root.find("developer_name") is None, "no developer_name (replaced by developer)")
    releases = [r.get("version") for r in root.findall("releases/release")]
    expect(releases[:1] == [version], "the latest release is %s (found %s)" % (version, releases))

    for p in problems:
        print("AppStream file: expected %s" % p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
