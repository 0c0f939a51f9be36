/*
 * Converts one exported HTML page into a title, blocks and a set of notes on what was adapted.
 * convertHTML parses the text, takes out the title, rewrites the tree step by step and hands the
 * body's HTML to the general reader. Dates and callout icons cross that reader as placeholder text
 * and are put back into the finished blocks. HtmlPageConversion holds the steps that need the
 * page's context and gathers notes and the date table as they run. The order of the steps matters,
 * as several of them use or remove what another one looks for.
 */
#include "core/import/HtmlEditTree.h"
#include "core/import/NotionDates.h"
#include "core/import/NotionDescriptions.h"
#include "core/import/NotionHtmlConstructs.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionLinks.h"
#include "core/import/NotionNotes.h"
#include "core/import/NotionPages.h"
#include "core/interchange/HtmlReader.h"
#include "core/interchange/LinkURL.h"

namespace velmora::NotionImporter {

namespace {

// The conversion's selectors, parsed once.
struct Selectors {
  HtmlSelector title = HtmlSelector::of(".page-title");
  HtmlSelector article = HtmlSelector::of("article");
  HtmlSelector decorations = HtmlSelector::of(
      ".page-cover-image, .page-icon, .page-header-icon, .property-icon, .user-icon, .icon, script, style");
  HtmlSelector embedded = HtmlSelector::of("iframe, object, embed");
  HtmlSelector checkBoxes = HtmlSelector::of(".checkbox");
  HtmlSelector dates = HtmlSelector::of("time[datetime]");
  HtmlSelector links = HtmlSelector::of("a[href]");
  HtmlSelector media = HtmlSelector::of("img[src], audio[src], video[src], source[src]");
  HtmlSelector comments = HtmlSelector::of("article ~ span details");
  HtmlSelector structure = HtmlSelector::of("details, .column-list, .callout");
};

// Built on first use and shared by every page converted afterwards.
const Selectors& selectors() {
  static const Selectors all;
  return all;
}

std::string utf8(const QString& text) {
  return text.toStdString();
}
QString qstring(std::string_view text) {
  return HtmlEditTree::decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Holds references only, so the tree and the context must outlive it. Its two public members fill
// up during the steps, and convertHTML reads them once all steps have run.
class HtmlPageConversion {
public:
  HtmlPageConversion(HtmlEditTree& tree, const NotionPageContext& context) : tree_(tree), context_(context) {}

  std::optional<QString> resolve(const QString& address) const {
    return resolveLink(address, context_.path, *context_.files, *context_.pages, context_.batchID);
  }

  // <p><a href="address">shown</a></p>, or <p>shown</p> without an address.
  HtmlEditNode* paragraph(const std::optional<QString>& address, const QString& shown) {
    HtmlEditNode* p = tree_.createElement("p");
    HtmlEditNode* text = tree_.createText(utf8(shown));
    if (address) {
      HtmlEditNode* a = tree_.createElement("a", {{"href", utf8(*address)}});
      HtmlEditTree::append(a, text);
      HtmlEditTree::append(p, a);
    } else {
      HtmlEditTree::append(p, text);
    }
    return p;
  }

  void embeddedContent() {
    for (HtmlEditNode* element : tree_.select(selectors().embedded)) {
      // Noted before the attachment test, so an element nested in one already removed still
      // counts.
      adaptations.insert(NotionNotes::embedded);
      if (!tree_.isAttached(element)) continue;
      const QString address = qstring(element->attribute(element->is("object") ? "data" : "src"));
      // The link goes to the resolved target but shows the address as the page wrote it. An
      // address that does not resolve leaves no paragraph, and the element is removed all the
      // same.
      if (const auto target = resolve(address)) HtmlEditTree::insertBefore(element, paragraph(target, address));
      HtmlEditTree::remove(element);
    }
  }

  void checkBoxes() {
    for (HtmlEditNode* box : tree_.select(selectors().checkBoxes)) {
      const bool ticked = box->hasClass("checkbox-on");
      // An input can be made a check box by its attributes. Any other element needs an input
      // inside it, which takes the place of whatever it held.
      if (box->is("input")) {
        box->setAttribute("type", "checkbox");
        if (ticked) box->setAttribute("checked", "");
      } else {
        std::vector<std::pair<std::string, std::string>> attributes{{"type", "checkbox"}};
        if (ticked) attributes.emplace_back("checked", "checked");
        HtmlEditTree::removeChildren(box);
        HtmlEditTree::append(box, tree_.createElement("input", std::move(attributes)));
      }
    }
  }

  void dates() {
    int index = 0;
    for (HtmlEditNode* time : tree_.select(selectors().dates)) {
      const QString value = qstring(time->attribute("datetime"));
      // Counted for every matched element, readable or not, so an id depends only on the place in
      // the page: if the second date cannot be read, the third still gets position 2.
      const int position = index++;
      if (const auto day = readExportedDay(value, context_.timeZone)) {
        const QString id = NotionIdentity::stableID(QStringLiteral("date:") + context_.pageID + QLatin1Char(':') +
                                                    QString::number(position));
        // The placeholder stands in the text while the reader makes blocks of it; restoreDates
        // later finds it there through the table.
        const QString placeholder = datePlaceholder(id);
        dateTable[placeholder] = DateMention{id, *day, false, QString::fromUtf8(context_.timeZone.id())};
        HtmlEditTree::removeChildren(time);
        HtmlEditTree::append(time, tree_.createText(utf8(placeholder)));
      } else if (!HtmlEditTree::text(time).contains(value)) {
        // Reached when the value gives no day and the element's text does not show it already. The
        // value becomes the text, with "2024-05-01T10:00" written as "2024-05-01 10:00".
        QString shown = value;
        shown.replace(QLatin1Char('T'), QLatin1Char(' '));
        HtmlEditTree::removeChildren(time);
        HtmlEditTree::append(time, tree_.createText(utf8(shown)));
      }
    }
    if (!dateTable.empty()) adaptations.insert(NotionNotes::dates);
  }

  // A link whose address does not resolve keeps the href it came with.
  void links() {
    for (HtmlEditNode* anchor : tree_.select(selectors().links))
      if (const auto target = resolve(qstring(anchor->attribute("href")))) anchor->setAttribute("href", utf8(*target));
  }

  void media() {
    for (HtmlEditNode* element : tree_.select(selectors().media)) {
      adaptations.insert(NotionNotes::media);
      // A source inside an audio or video element that was already replaced is detached by now and
      // gets no paragraph of its own.
      if (!tree_.isAttached(element)) continue;
      const QString source = qstring(element->attribute("src"));
      QString name = qstring(element->attribute("alt"));
      // Without an alt text the last part of the decoded path is the name: "files/My%20Photo.png"
      // gives "My Photo.png". Trailing slashes are dropped first, so "a/b/" gives "b", and a
      // source of slashes alone ends as "Attachment".
      if (name.isEmpty()) {
        QString decoded = removingPercentEncoding(source).value_or(source);
        while (decoded.endsWith(QLatin1Char('/'))) decoded.chop(1);
        name = decoded.sliced(decoded.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty()) name = QStringLiteral("Attachment");
      }
      // An unresolved source still leaves its name behind, as a paragraph without a link.
      HtmlEditTree::insertBefore(element, paragraph(resolve(source), name));
      HtmlEditTree::remove(element);
    }
  }

  std::set<QString> adaptations;
  NotionDateTable dateTable;

private:
  HtmlEditTree& tree_;
  const NotionPageContext& context_;
};

bool isIndexFile(const QString& path) {
  // Without a slash lastIndexOf gives -1, so the slice starts at 0 and the whole path is compared.
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1).toLower() == u"index.html";
}

} // namespace

std::expected<std::optional<NotionPageContent>, NotionImportError> convertHTML(const QString& text,
                                                                               const NotionPageContext& context) {
  auto parsed = HtmlEditTree::parse(text.toUtf8());
  if (!parsed) return std::unexpected(parsed.error());
  HtmlEditTree& tree = *parsed;

  const std::vector<HtmlEditNode*> titles = tree.select(selectors().title);
  HtmlEditNode* titleElement = titles.empty() ? nullptr : titles.front();
  QString title = titleElement ? HtmlEditTree::text(titleElement) : QString();
  if (title.isEmpty()) title = context.fileTitle;
  // An index file with neither a title element nor an article is not a page. The empty optional
  // says so and is distinct from an error.
  if (isIndexFile(context.path) && titleElement == nullptr && !tree.matches(selectors().article))
    return std::optional<NotionPageContent>();

  // The title is returned separately, so leaving it in the tree would repeat it as the first
  // block.
  if (titleElement) HtmlEditTree::remove(titleElement);
  // Before the decorations go: a callout's icon is one.
  const NotionCalloutIcons calloutIcons = rewriteCallouts(tree);
  rewriteEquations(tree);
  rewriteTablesOfContents(tree);
  for (HtmlEditNode* decoration : tree.select(selectors().decorations)) HtmlEditTree::remove(decoration);
  // After the decorations, so that a description left with nothing once its icon is gone counts as
  // empty too.
  NotionImportRepair::removeEmptyDescriptions(tree);

  HtmlPageConversion conversion(tree, context);
  conversion.embeddedContent();
  conversion.checkBoxes();
  conversion.dates();
  conversion.links();
  // With their addresses resolved, before their pictures count as media.
  rewriteBookmarks(tree);
  conversion.media();

  NotionPageContent content{title, {}, std::move(conversion.adaptations)};
  const HtmlEditNode* body = tree.body();
  // Without a body the text goes to the reader as it came, and none of the changes made to the
  // tree show in it.
  const QString html = body ? HtmlEditTree::decode(HtmlEditTree::innerHTML(body)) : text;
  // When the reader gives no document, the page is still returned, with its title and notes but no
  // blocks.
  if (std::optional<ClipboardDocument> document = readHTML(html)) {
    content.blocks = std::move(document->blocks);
    content.adaptations.insert(document->adaptations.begin(), document->adaptations.end());
  }
  // The date table was not moved out with the notes above, so it is still whole here.
  restoreDates(conversion.dateTable, content.blocks);
  restoreCalloutIcons(calloutIcons, content.blocks);

  // Both tests look at the rewritten tree. They still work because the steps above keep details
  // elements and column lists, and each new aside carries the callout class.
  if (tree.matches(selectors().comments)) content.adaptations.insert(NotionNotes::comments);
  if (tree.matches(selectors().structure)) content.adaptations.insert(NotionNotes::structure);
  return std::optional<NotionPageContent>(std::move(content));
}

} // namespace velmora::NotionImporter
