// Contact persons and products: id-keyed tables with partner enumerations
// and conversions of their older structures.
#include <gtest/gtest.h>

#include "persistency/codebase/ContactPersonPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

ContactPersonInfo MakePerson(int32_t partnerId, const std::string& firstName) {
    ContactPersonInfo person;
    person.PartnerId = partnerId;
    person.FirstName = firstName;
    person.Types = ContactPersonTypeSet().Set(ContactPersonTypes::Technical);
    person.EmailAddress = firstName + "@example.com";
    return person;
}

std::vector<std::string> FirstNames(IForwardIterator<ContactPersonInfo>& people) {
    std::vector<std::string> names;
    for (const auto& person : Drain(people)) names.push_back(person.FirstName.Value());
    return names;
}

class ContactPersonTest : public FolderFixture {
protected:
    ContactPersonPersistencyCodeBase m_people{m_factory};
};

TEST_F(ContactPersonTest, EveryMemberIsWrittenAndReadBackPresent) {
    ContactPersonInfo bare;
    bare.PartnerId = 3;
    // Only PartnerId is set, and the first person added gets id 1.
    EXPECT_EQ(m_people.AddContactPerson(bare), 1);
    const ContactPersonInfo read = m_people.GetContactPerson(1);
    EXPECT_EQ(read.Id, 1);
    // Unset members read back present with empty values: an empty type set and empty strings.
    EXPECT_EQ(read.Types, OptionalValue<ContactPersonTypeSet>(ContactPersonTypeSet()));
    // Going through pointers lets one comparison check each of the six text members.
    for (const auto* text : {&read.Title, &read.FirstName, &read.LastName, &read.Position, &read.EmailAddress,
                             &read.PhoneNumber}) {
        EXPECT_EQ(*text, OptionalValue<std::string>(""));
    }
    ContactPersonInfo full = MakePerson(3, "Ann");
    full.Id = 1;
    full.PhoneNumber = std::string("+1 555");
    // Modifying writes every member of full, including the phone number set just above.
    m_people.ModifyContactPerson(full);
    EXPECT_EQ(m_people.GetContactPerson(1).PhoneNumber.Value(), "+1 555");
    EXPECT_EQ(CatchFailure([&] { m_people.GetContactPerson(2); }).message, "Contact person #2 not found in the database");
    // The same fingerprint is expected after converting the old structure, so a new table and a
    // converted one must end with the same layout.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "contact_person"), "7C843F5FF3AAC35D5F51");
}

// Records laid down by another writer before the object under test opens.
class ContactPersonFileTest : public FolderFixture {};

TEST_F(ContactPersonFileTest, TypesKeepOnlyTheirFiveBits) {
    // A temporary object adds the record and is gone before the raw edit below.
    ContactPersonPersistencyCodeBase(m_factory).AddContactPerson(MakePerson(3, "a"));
    WithTable(m_folder.Path().string(), "contact_person", nullptr, [](CodeBaseTable& table) {
        table.Go(1);
        auto modify = table.Modify(TableEditOptions{});
        // Writes 37 straight into field index 2, without going through the persistency object. The
        // read after reopening gives 5, because 37 = 32 + 5 and only the low five bits are kept.
        table.SetInt32(2, 37);
        modify->Commit();
    });
    ContactPersonPersistencyCodeBase reopened(m_factory);
    EXPECT_EQ(reopened.GetContactPerson(1).Types.Value().ToRaw(), 5u);
}

TEST_F(ContactPersonTest, ModifyByScanOfAMissingIdFailsAndChangesNothing) {
    m_people.AddContactPerson(MakePerson(3, "a"));
    m_people.AddContactPerson(MakePerson(3, "b"));
    ContactPersonInfo changed = MakePerson(3, "c");
    changed.Id = 2;
    m_people.ModifyContactPersonByScan(changed);
    EXPECT_EQ(m_people.GetContactPerson(2).FirstName.Value(), "c");

    // Takes a snapshot of the data file, because both failing modifies must leave it identical
    // byte for byte.
    const auto before = FileBytes(m_folder.File("contact_person.d"));
    changed.Id = 9;
    EXPECT_EQ(CatchFailure([&] { m_people.ModifyContactPersonByScan(changed); }).message,
              "Contact person #9 not found in the database");
    // An unset Id also fails, with the not-found code 1802.
    changed.Id = OptionalValue<int32_t>();
    EXPECT_EQ(CatchFailure([&] { m_people.ModifyContactPersonByScan(changed); }).code, 1802);
    EXPECT_EQ(FileBytes(m_folder.File("contact_person.d")), before);
    // Person 2 keeps the name c from the modify that succeeded.
    EXPECT_EQ(FirstNames(*m_people.EnumerateContactPersons()), (std::vector<std::string>{"a", "c"}));
}

TEST_F(ContactPersonTest, PartnerEnumerationsByTagAndByScan) {
    m_people.AddContactPerson(MakePerson(3, "a"));
    m_people.AddContactPerson(MakePerson(4, "x"));
    m_people.AddContactPerson(MakePerson(3, "b"));
    m_people.AddContactPerson(MakePerson(3, "gone"));
    // Id 4 is the 'gone' person of partner 3; 'x' is id 2.
    m_people.RemoveContactPerson(4);
    EXPECT_EQ(CatchFailure([&] { m_people.RemoveContactPerson(4); }).code, 1802);
    EXPECT_EQ(FirstNames(*m_people.EnumeratePartnerContactPersons(3)), (std::vector<std::string>{"a", "b"}));
    // Partner 5 has no persons, which gives an empty result and no error.
    EXPECT_TRUE(FirstNames(*m_people.EnumeratePartnerContactPersons(5)).empty());
    // The record-order walk still sees the removed person until a pack.
    EXPECT_EQ(FirstNames(*m_people.EnumeratePartnerContactPersonsByScan(3)),
              (std::vector<std::string>{"a", "b", "gone"}));
}

TEST(ContactPersonConversionTest, TheOldNameBecomesTheFirstName) {
    TempFolder folder;
    // The older layout has one 152-character Name and memo fields named EmAddr and PhNum.
    const auto old = MakeStructure({{"Id", FieldInfo::Int32},
                                    {"PartnerId", FieldInfo::Int32},
                                    {"Types", FieldInfo::Int32},
                                    {"Name", FieldInfo::Character, 152},
                                    {"EmAddr", FieldInfo::Memo},
                                    {"PhNum", FieldInfo::Memo}});
    // Guards that the structure built here is the older layout that the conversion below must
    // read.
    ASSERT_EQ(ComputeTableFingerprint(*old), "87414A2DA0C54078AA3B");
    WithTable(folder.Path().string(), "contact_person", old.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32(0, 4);
        table.SetInt32(1, 3);
        table.SetInt32(2, 6);
        table.SetString(3, "Old Name");
        table.SetMemoValue(4, "a@b.c");
        table.SetMemoValue(5, "123");
        append->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    ContactPersonPersistencyCodeBase people(factory);
    // Open runs before any read. The checks after it show that Name became FirstName, EmAddr and
    // PhNum became the email and phone, and Title, LastName and Position came back empty.
    people.Open(nullptr);
    const ContactPersonInfo read = people.GetContactPerson(4);
    EXPECT_EQ(read.PartnerId, 3);
    EXPECT_EQ(read.Types.Value().ToRaw(), 6u);
    EXPECT_EQ(read.FirstName.Value(), "Old Name");
    EXPECT_EQ(read.EmailAddress.Value(), "a@b.c");
    EXPECT_EQ(read.PhoneNumber.Value(), "123");
    EXPECT_EQ(read.Title.Value(), "");
    EXPECT_EQ(read.LastName.Value(), "");
    EXPECT_EQ(read.Position.Value(), "");
    // Same fingerprint as a table created from scratch.
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "contact_person"), "7C843F5FF3AAC35D5F51");
}

// Sets the Proxy feature so the features have something to round trip. The Id set here is not the
// one stored.
ProductInfo MakeProduct(int32_t partnerId, const std::string& name) {
    ProductInfo product;
    product.Id = 77;  // ignored on add
    product.Name = name;
    product.PartnerId = partnerId;
    product.Features[ProductFeature::Proxy] = "1";
    return product;
}

class ProductTest : public FolderFixture {
protected:
    ProductPersistencyCodeBase m_products{m_factory};
};

TEST_F(ProductTest, AddsFindsByExactNameWithinThePartner) {
    EXPECT_EQ(CatchFailure([&] { m_products.GetProduct(1); }).message, "Product #1 not found in the database");
    EXPECT_EQ(m_products.AddProduct(MakeProduct(3, "Gold")), 1);
    // Names are compared case-sensitively, so 'gold' becomes a second product.
    EXPECT_EQ(m_products.AddProduct(MakeProduct(3, "gold")), 2);  // case counts
    // 'Gold ' with a trailing space counts as a duplicate of 'Gold' and fails with 1801.
    EXPECT_EQ(CatchFailure([&] { m_products.AddProduct(MakeProduct(3, "Gold ")); }).code, 1801);

    ProductInfo found;
    ASSERT_TRUE(m_products.FindProductByName(3, "Gold", found));
    EXPECT_EQ(found.Id, 1);
    EXPECT_EQ(found.Features, MakeProduct(3, "Gold").Features);
    ProductInfo untouched = MakeProduct(0, "keep");
    // Partner 4 has no Gold, so the lookup is limited to the partner and leaves its output
    // untouched.
    EXPECT_FALSE(m_products.FindProductByName(4, "Gold", untouched));
    EXPECT_EQ(untouched, MakeProduct(0, "keep"));
}

TEST_F(ProductTest, NamesOfFiftyBytesFitLongerOnesAreRefusedAndNeverFoundByPrefix) {
    const std::string fifty(50, 'p');
    m_products.AddProduct(MakeProduct(3, fifty));
    // 50 bytes is the limit, and 51 fails with 1800. A lookup of the 51-character name finds
    // nothing, so the stored 50-character name is never matched as a prefix of it.
    const Failure failure = CatchFailure([&] { m_products.AddProduct(MakeProduct(3, fifty + "q")); });
    EXPECT_EQ(failure.code, 1800);
    EXPECT_EQ(failure.message, "The product name should be less or equal 50 symbols.");
    ProductInfo found;
    EXPECT_FALSE(m_products.FindProductByName(3, fifty + "q", found));
    EXPECT_TRUE(m_products.FindProductByName(3, fifty, found));
}

TEST_F(ProductTest, ModifyRemoveAndPartnerEnumeration) {
    m_products.AddProduct(MakeProduct(3, "a"));
    m_products.AddProduct(MakeProduct(4, "x"));
    m_products.AddProduct(MakeProduct(3, "b"));
    ProductInfo changed = MakeProduct(3, "b2");
    changed.Id = 3;
    // After clearing the features and modifying, the product has none, so a modify replaces the
    // whole feature map.
    changed.Features.clear();
    m_products.ModifyProduct(changed);
    EXPECT_TRUE(m_products.GetProduct(3).Features.empty());
    changed.Id = 8;
    EXPECT_EQ(CatchFailure([&] { m_products.ModifyProduct(changed); }).message, "Product #8 not found in the database");
    // A feature value that fails validation leaves the record as it was.
    changed.Id = 3;
    // A value that is no version fails validation, and the name b2 from the earlier modify is
    // still there afterwards.
    changed.Features[ProductFeature::UpdatePackagesMaxAllowedVersion] = "not a version";
    EXPECT_NE(CatchFailure([&] { m_products.ModifyProduct(changed); }, true).message, "");
    EXPECT_EQ(m_products.GetProduct(3).Name.Get(), "b2");

    m_products.RemoveProduct(1);
    EXPECT_EQ(CatchFailure([&] { m_products.RemoveProduct(1); }).code, 1802);
    std::vector<int32_t> ids;
    for (const auto& p : Drain(*m_products.EnumeratePartnerProducts(3))) ids.push_back(p.Id.Value());
    // Product 1 is removed and product 2 belongs to partner 4, so partner 3 has only product 3.
    EXPECT_EQ(ids, (std::vector<int32_t>{3}));
    EXPECT_EQ(Drain(*m_products.EnumerateProducts()).size(), 2u);
    EXPECT_TRUE(Drain(*m_products.EnumeratePartnerProducts(9)).empty());
    // This matches the fingerprint of the converted version-1 table, so both paths end with one
    // layout.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "product"), "165BD1802586B1CEB517");
}

TEST(ProductConversionTest, RenameFeatureLinesKeepsOldLinesAndAddsNewNames) {
    // A StandbyImage=1 line is added after PhysicalToVirtualBackup=1, blank lines are dropped, and
    // a final newline is added. FileChangeTracking gains a BackupAccelerator= line with an empty
    // value, and the lowercase filesystemexamining line passes through unchanged.
    EXPECT_EQ(RenameFeatureLines("PhysicalToVirtualBackup=1\n\nProxy=1"),
              "PhysicalToVirtualBackup=1\nStandbyImage=1\nProxy=1\n");
    EXPECT_EQ(RenameFeatureLines("FileChangeTracking\nfilesystemexamining=2\n"),
              "FileChangeTracking\nBackupAccelerator=\nfilesystemexamining=2\n");
}

struct ProductConversionCase {
    const char* featList;
    const char* expected;
};

class ProductVersion2Test : public ::testing::TestWithParam<ProductConversionCase> {};

// Writes one record with the version-2 layout, whose features sit in FeatList, then checks the
// features after Open has converted the table.
TEST_P(ProductVersion2Test, UpgradesTheBackupSelectionFeature) {
    TempFolder folder;
    const auto v2 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"Name", FieldInfo::Character, 52},
                                   {"PartnerId", FieldInfo::Int32},
                                   {"FeatList", FieldInfo::Memo}});
    ASSERT_EQ(ComputeTableFingerprint(*v2), "EA5A27E13F55BECC76C6");
    WithTable(folder.Path().string(), "product", v2.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32(0, 5);
        table.SetString(1, "p");
        table.SetInt32(2, 3);
        table.SetMemoValue(3, GetParam().featList);
        append->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    ProductPersistencyCodeBase products(factory);
    products.Open(nullptr);
    EXPECT_EQ(FeatureMapToText(products.GetProduct(5).Features), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductVersion2Test,
    ::testing::Values(ProductConversionCase{"AdjustableBackupSelection=1\n", "AdjustableDatasourceBackupSelection=All\n"},
                      ProductConversionCase{"AdjustableBackupSelection=0\n", "AdjustableDatasourceBackupSelection=None\n"},
                      ProductConversionCase{"AdjustableBackupSelection=1\nAdjustableDatasourceBackupSelection=None\n",
                                            "AdjustableDatasourceBackupSelection=None\n"},
                      ProductConversionCase{"Proxy=1\n", "Proxy=1\n"}));

TEST(ProductConversionTest, VersionOneRunsBothStepsAndKeepsDeletedRecords) {
    TempFolder folder;
    const auto v1 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"Name", FieldInfo::Character, 52},
                                   {"PartnerId", FieldInfo::Int32},
                                   {"Features", FieldInfo::Memo}});
    ASSERT_EQ(ComputeTableFingerprint(*v1), "16DDBEBE7A04EE6B1C07");
    WithTable(folder.Path().string(), "product", v1.get(), [](CodeBaseTable& table) {
        for (int id : {1, 2}) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32(0, id);
            table.SetString(1, "p" + std::to_string(id));
            table.SetInt32(2, 3);
            // Both records carry version-1 feature text that the rename step has to extend.
            table.SetMemoValue(3, "PhysicalToVirtualBackup=1\nProxy=1\n");
            append->Commit();
        }
        table.Go(2);
        // Record 2 is marked deleted before the conversion runs.
        table.Delete(TableEditOptions{})->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    {
        ProductPersistencyCodeBase products(factory);
        products.Open(nullptr);
        // Both steps ran: the rename added StandbyImage=1 and the Proxy line survived.
        EXPECT_EQ(FeatureMapToText(products.GetProduct(1).Features),
                  "Proxy=1\nPhysicalToVirtualBackup=1\nStandbyImage=1\n");
        // The deleted record counts as missing when it is read through the persistency object.
        EXPECT_EQ(CatchFailure([&] { products.GetProduct(2); }).code, 1802);
    }
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "product"), "165BD1802586B1CEB517");
    WithTable(folder.Path().string(), "product", nullptr, [](CodeBaseTable& table) {
        ASSERT_EQ(table.GetRecordCount(), 2u);
        // With no tag selected, Go(2) reaches record number 2 and not the second entry in some
        // index order.
        table.SelectTag("");
        table.Go(2);
        // The converted table still has two records and the second is still marked deleted, so the
        // conversion carries deleted records over.
        EXPECT_TRUE(table.IsDeleted());
    });
}

}  // namespace

namespace {

using namespace persistency_test;

TEST(ProductNameTest, AnUnsetNameIsRefusedBeforeAnythingIsWritten) {
    TempFolder folder;
    CodeBaseTableFactory factory(folder.Path().string());
    ProductPersistencyCodeBase products(factory);
    ProductInfo nameless;
    nameless.PartnerId = 3;
    // Adding a product without a name fails.
    EXPECT_NE(CatchFailure([&] { products.AddProduct(nameless); }, true).message, "");
    // The table is still empty afterwards.
    EXPECT_TRUE(Drain(*products.EnumerateProducts()).empty());
}

}  // namespace
