/*
 * Keeps the six subjects in one constant table and finds a row by its id, its key or the tag in a
 * line. The table is built on the first call and then kept for the life of the program, so callers
 * may hold on to the references and pointers they get. The tag order is a second array that points
 * into the same table, so a subject's data exists once and both orders see the same rows.
 */
#include "core/category.h"

namespace kevo {

namespace {

// The subject table, row by row, in test order.
std::array<Category, subjectCount> makeTable()
{
    const QChar q = QLatin1Char('"');
    // The rows must stand in the order of CategoryId, because category() uses the enum value as
    // the index: korrup has the value 3 and so must be the fourth row.
    return {{
        {CategoryId::konst, QStringLiteral("konst"), QStringLiteral("[konst]"), QStringLiteral("konst.tst"),
         10, QStringLiteral("Конституция"), QStringLiteral("Конституция"),
         QStringLiteral("Конституция Республики Казахстан"), true},
        {CategoryId::pravoohr, QStringLiteral("pravoohr"), QStringLiteral("[pravoohr]"),
         QStringLiteral("pravoohr.tst"), 20,
         QStringLiteral("Закон ") + q + QStringLiteral("О правоохранительной службе") + q,
         QStringLiteral("Правоохранка"), QStringLiteral("Закон о правоохранительной службе"), true},
        {CategoryId::ovd, QStringLiteral("ovd"), QStringLiteral("[ovd]"), QStringLiteral("ovd.tst"), 10,
         QStringLiteral("Закон об ОВД"), QStringLiteral("ОВД"), QStringLiteral("Закон об ОВД"), true},
        {CategoryId::korrup, QStringLiteral("korrup"), QStringLiteral("[korrup]"),
         QStringLiteral("korrup.tst"), 10, QStringLiteral("Закон о коррупции"), QStringLiteral("lblKorrup"),
         QStringLiteral("Закон о коррупции"), true},
        {CategoryId::kodeks, QStringLiteral("kodeks"), QStringLiteral("[kodeks]"),
         QStringLiteral("kodeks.tst"), 10, QStringLiteral("Кодекс чести"), QStringLiteral("lblKodeks"),
         QStringLiteral("Кодекс чести"), true},
        {CategoryId::logic, QStringLiteral("logic"), QStringLiteral("[logic]"), QStringLiteral("logic.tst"),
         10, QStringLiteral("Тест на логическое мышление"), QStringLiteral("lblLogic"),
         QStringLiteral("Тест на логическое мышление"), false},
    }};
}

} // namespace

const std::array<Category, subjectCount>& categories()
{
    static const std::array<Category, subjectCount> table = makeTable();
    return table;
}

const std::array<const Category*, subjectCount>& tagOrder()
{
    // Differs from the table in one place: korrup is tried before ovd, so a line that holds both
    // [korrup] and [ovd] belongs to korrup.
    static const std::array<const Category*, subjectCount> order = {
        &category(CategoryId::konst), &category(CategoryId::pravoohr), &category(CategoryId::korrup),
        &category(CategoryId::ovd),   &category(CategoryId::kodeks),   &category(CategoryId::logic),
    };
    return order;
}

const Category& category(CategoryId id)
{
    return categories()[static_cast<size_t>(id)];
}

const Category* categoryByKey(QStringView key)
{
    // Compares the whole key with case: "konst" finds its row, "Konst" and "[konst]" do not.
    for (const Category& c : categories()) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

const Category* categoryOfLine(QStringView line)
{
    for (const Category* c : tagOrder()) {
        if (line.contains(c->tag))
            return c;
    }
    return nullptr;
}

} // namespace kevo
