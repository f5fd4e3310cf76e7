#pragma once
// The identity every geodetic definition carries: a name, an alias, the
// citation of the authority that defines it (e.g. "EPSG" 7030), a status or an
// index. The definition objects inherit several of these at a time, so each
// class is a small polymorphic value type with a virtual destructor: deleting
// through any base destroys the whole object. Texts are UTF-8; an empty text
// means "not given". Nothing here fails except by running out of memory while
// copying a string (std::bad_alloc).
#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class named_item
{
public:
    explicit named_item(std::string name = {}) : name_(std::move(name)) {}
    named_item(const named_item&) = default;
    named_item(named_item&&) = default;
    named_item& operator=(const named_item&) = default;
    named_item& operator=(named_item&&) = default;
    virtual ~named_item() = default;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

// The citation of a defining authority: its name (the code space, "EPSG" or
// "Vyk") and a code, -1 when there is none.
class authority : public named_item
{
public:
    authority() = default;
    authority(std::string name, std::int32_t code) : named_item(std::move(name)), code_(code) {}

    std::int32_t code() const { return code_; }
    void set_code(std::int32_t code) { code_ = code; }

    // An authority counts only with a code of 0 or more and a non-empty name.
    bool is_set() const { return code_ >= 0 && !name().empty(); }

    // Codes equal and names equal byte for byte (case matters).
    bool operator==(const authority& other) const { return code_ == other.code_ && name() == other.name(); }

private:
    std::int32_t code_ = -1;
};

class alias_item : public named_item
{
public:
    explicit alias_item(std::string name = {}, std::string alias = {})
        : named_item(std::move(name)), alias_(std::move(alias))
    {
    }

    const std::string& alias() const { return alias_; }
    virtual void set_alias(std::string alias) { alias_ = std::move(alias); }

private:
    std::string alias_;
};

class authorized_item
{
public:
    authorized_item() = default;
    explicit authorized_item(geo2::authority citation) : authority_(std::move(citation)) {}
    authorized_item(const authorized_item&) = default;
    authorized_item(authorized_item&&) = default;
    authorized_item& operator=(const authorized_item&) = default;
    authorized_item& operator=(authorized_item&&) = default;
    virtual ~authorized_item() = default;

    const geo2::authority& authority() const { return authority_; }
    geo2::authority& authority() { return authority_; }
    void set_authority(geo2::authority citation) { authority_ = std::move(citation); }
    void set_authority(std::string name, std::int32_t code) { authority_ = geo2::authority(std::move(name), code); }
    // The authority's code and name both given (authority::is_set).
    bool has_authority() const { return authority_.is_set(); }

private:
    geo2::authority authority_;
};

class authorized_alias_item : public alias_item, public authorized_item
{
public:
    // Name and alias; the default authority (empty name, code -1).
    explicit authorized_alias_item(std::string name = {}, std::string alias = {})
        : alias_item(std::move(name), std::move(alias))
    {
    }

    // Gives the item the name, alias and authority of a default item.
    static void clear_identity(authorized_alias_item& item);
};

// Status of an item: 0 none, 1 or more a status; 11 marks an item that the
// library made by itself (the coordinate manager's datums and null transformations).
enum status_type_t : std::int32_t { status_none = 0, status_implicit = 11 };

template <class Status>
class status_item : public named_item
{
public:
    explicit status_item(std::string name = {}) : named_item(std::move(name)) {}

    Status status() const { return status_; }
    virtual void set_status(Status status) { status_ = status; }
    virtual bool has_status() const { return static_cast<std::int64_t>(status_) >= 1; }
    virtual bool is_implicit() const { return static_cast<std::int64_t>(status_) == status_implicit; }

private:
    Status status_ = Status{};
};

class authorized_status_item : public status_item<status_type_t>, public authorized_item
{
public:
    explicit authorized_status_item(std::string name = {}) : status_item(std::move(name)) {}
};

class index_item : public named_item
{
public:
    explicit index_item(std::string name = {}, std::int32_t index = -1) : named_item(std::move(name)), index_(index)
    {
    }

    std::int32_t index() const { return index_; }
    virtual void set_index(std::int32_t index) { index_ = index; }
    // The same effect as set_index; both exist for the callers of either name.
    virtual void assign_index(std::int32_t index) { index_ = index; }

private:
    std::int32_t index_;
};

class authorized_index_item : public index_item, public authorized_item
{
public:
    explicit authorized_index_item(std::string name = {}, std::int32_t index = -1)
        : index_item(std::move(name), index)
    {
    }

    // Exchanges the name, the index and the authority (name and code) of a
    // and b. Throws only std::bad_alloc, while copying a name.
    static void swap(authorized_index_item& a, authorized_index_item& b)
    {
        std::string name = a.name();
        a.set_name(b.name());
        b.set_name(std::move(name));
        const std::int32_t index = a.index();
        a.set_index(b.index());
        b.set_index(index);
        geo2::authority citation = a.authority();
        a.set_authority(b.authority());
        b.set_authority(std::move(citation));
    }
};

} // namespace Vyk::geo2
