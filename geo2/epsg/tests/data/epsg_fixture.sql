-- Test rows for the EPSG dataset manager, run after sql/epsg_v10_tables.sql.
--
-- Rows not named "Fixture ..." hold values of the EPSG Geodetic Parameter
-- Dataset (https://epsg.org), whose terms of use apply to them; they are a
-- small excerpt for tests, not the dataset. Rows named "Fixture ..." (and
-- codes from 990000 on) are test rows that are not EPSG data: they give the
-- tests what real data lacks.
--
-- Conventions shared with the dataset generator, so that a test means the
-- same on both: factor_b is the factor to the base unit and factor_c 1 (both
-- NULL for 9110); a rate unit targets a unit whose name holds " per ", any
-- other unit 9001, 9101, 9201 or 1040; a datum ensemble has datum_type
-- 'ensemble' with its members in epsg_datumensemblemember; a geographic 2D CRS
-- has as base the geographic 3D CRS of its datum and that one the geocentric
-- CRS; a projected CRS has no datum of its own; every CRS, datum and operation
-- has a usage; area_of_use_code is NULL.
--
-- Checked against PROJ 9 (EPSG v10.076), commands beside the rows.

-- Units of measure.
-- projinfo EPSG:4326 -o WKT2_2019: ANGLEUNIT["degree",0.0174532925199433] (9122)
-- projinfo EPSG:6360 -o WKT2_2019: LENGTHUNIT["US survey foot",0.304800609601219] (9003)
-- projinfo -k ellipsoid EPSG:7007: LENGTHUNIT["Clarke's foot",0.3047972654] (9005)
-- projinfo -k ellipsoid EPSG:7030: LENGTHUNIT["metre",1] (9001)
INSERT INTO epsg_unitofmeasure (uom_code, unit_of_meas_name, unit_of_meas_type, target_uom_code, factor_b, factor_c) VALUES
    (9001, 'metre', 'length', 9001, 1.0, 1.0),
    (9002, 'foot', 'length', 9001, 0.3048, 1.0),
    (9003, 'US survey foot', 'length', 9001, 0.304800609601219, 1.0),
    (9005, 'Clarke''s foot', 'length', 9001, 0.3047972654, 1.0),
    (9101, 'radian', 'angle', 9101, 1.0, 1.0),
    (9102, 'degree', 'angle', 9101, 0.0174532925199433, 1.0),
    (9104, 'arc-second', 'angle', 9101, 4.84813681109535e-06, 1.0),
    (9105, 'grad', 'angle', 9101, 0.0157079632679489, 1.0),
    (9109, 'microradian', 'angle', 9101, 1.0e-06, 1.0),
    (9110, 'sexagesimal DMS', 'angle', 9101, NULL, NULL),
    (9122, 'degree (supplier to define representation)', 'angle', 9101, 0.0174532925199433, 1.0),
    (9201, 'unity', 'scale', 9201, 1.0, 1.0),
    (9202, 'parts per million', 'scale', 9201, 1.0e-06, 1.0),
    (1026, 'metre per second', 'length', 1026, 1.0, 1.0),
    (1029, 'year', 'time', 1040, 31556925.445, 1.0),
    (1040, 'second', 'time', 1040, 1.0, 1.0),
    (1042, 'metres per year', 'length', 1026, 3.16887651727315e-08, 1.0),
    (990001, 'Fixture foot (12 / 39.37)', 'length', 9001, 12.0, 39.37),
    (990002, 'Fixture length (factor_c 1e-12)', 'length', 9001, 1.0, 1.0e-12),
    (0, 'Fixture unit of code 0', 'length', 9001, 2.0, 1.0);

-- Ellipsoids: code, name, a, unit, 1/f, b.
-- projinfo -k ellipsoid EPSG:7030: ELLIPSOID["WGS 84",6378137,298.257223563, LENGTHUNIT["metre",1]]
-- projinfo -k ellipsoid EPSG:7001: ELLIPSOID["Airy 1830",6377563.396,299.3249646, LENGTHUNIT["metre",1]]
-- projinfo -k ellipsoid EPSG:7022: ELLIPSOID["International 1924",6378388,297, LENGTHUNIT["metre",1]]
-- projinfo -k ellipsoid EPSG:7007: ELLIPSOID["Clarke 1858",20926348,294.260676369261, LENGTHUNIT["Clarke's foot",0.3047972654]]
-- projinfo -k ellipsoid EPSG:7011: ELLIPSOID["Clarke 1880 (IGN)",6378249.2,293.466021293627, LENGTHUNIT["metre",1]]
INSERT INTO epsg_ellipsoid (ellipsoid_code, ellipsoid_name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis) VALUES
    (7030, 'WGS 84', 6378137.0, 9001, 298.257223563, NULL),
    (7019, 'GRS 1980', 6378137.0, 9001, 298.257222101, NULL),
    (7001, 'Airy 1830', 6377563.396, 9001, 299.3249646, NULL),
    (7022, 'International 1924', 6378388.0, 9001, 297.0, NULL),
    (7008, 'Clarke 1866', 6378206.4, 9001, NULL, 6356583.8),
    (7007, 'Clarke 1858', 20926348.0, 9005, NULL, 20855233.0),
    (7011, 'Clarke 1880 (IGN)', 6378249.2, 9001, NULL, 6356515.0),
    (990003, 'Fixture ellipsoid (unit not in the dataset)', 6378000.0, 990099, 300.0, NULL);

-- Prime meridians.
-- projinfo -k datum EPSG:6807: PRIMEM["Paris",2.5969213, ANGLEUNIT["grad",0.0157079632679489], ID["EPSG",8903]]
-- projinfo EPSG:4326: PRIMEM["Greenwich",0, ANGLEUNIT["degree",0.0174532925199433]]
INSERT INTO epsg_primemeridian (prime_meridian_code, prime_meridian_name, greenwich_longitude, uom_code) VALUES
    (8901, 'Greenwich', 0.0, 9102),
    (8903, 'Paris', 2.5969213, 9105),
    (8909, 'Ferro', -17.4, 9110),
    (8914, 'Paris RGS', 2.201395, 9110);

-- Datums.
INSERT INTO epsg_datum (datum_code, datum_name, datum_type, ellipsoid_code, prime_meridian_code) VALUES
    (6326, 'World Geodetic System 1984 ensemble', 'ensemble', NULL, NULL),
    (6277, 'Ordnance Survey of Great Britain 1936', 'geodetic', 7001, 8901),
    (6230, 'European Datum 1950', 'geodetic', 7022, 8901),
    (6275, 'Nouvelle Triangulation Francaise', 'geodetic', 7011, 8901),
    (6807, 'Nouvelle Triangulation Francaise (Paris)', 'geodetic', 7011, 8903),
    (5101, 'Ordnance Datum Newlyn', 'vertical', NULL, NULL),
    (5103, 'North American Vertical Datum 1988', 'vertical', NULL, NULL),
    (5109, 'Normaal Amsterdams Peil', 'vertical', NULL, NULL),
    (5152, 'Poolbeg', 'vertical', NULL, NULL),
    (5171, 'EGM96 geoid', 'vertical', NULL, NULL),
    (990020, 'Fixture datum', 'geodetic', 7030, 8901),
    (990021, '', 'vertical', NULL, NULL); -- a Fixture datum without a name

INSERT INTO epsg_datumensemblemember (datum_ensemble_code, datum_code, datum_sequence) VALUES
    (6326, 1166, 1),
    (6326, 1152, 2),
    (6326, 1153, 3);

-- Coordinate reference systems: code, name, kind, coordinate system, datum,
-- base, conversion, compound members.
-- projinfo EPSG:n names: 4326 4979 4978 "WGS 84", 4277 "OSGB36", 4230 "ED50",
-- 4275 "NTF", 4807 "NTF (Paris)", 27700 "OSGB36 / British National Grid" (base
-- 4277), 32631 "WGS 84 / UTM zone 31N" (base 4326), 23031 "ED50 / UTM zone 31N"
-- (base 4230), 5701 "ODN height", 5703 "NAVD88 height", 5709 "NAP height", 5754
-- "Poolbeg height (ft(Br36))", 5773 "EGM96 height", 6360 "NAVD88 height
-- (ftUS)", 7405 "OSGB36 / British National Grid + ODN height".
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, deprecated, show_crs) VALUES
    (4326, 'WGS 84', 'geographic 2D', 6422, 6326, 4979, NULL, NULL, NULL, 0, 1),
    (4979, 'WGS 84', 'geographic 3D', 6423, 6326, 4978, NULL, NULL, NULL, 0, 1),
    (4978, 'WGS 84', 'geocentric', 6500, 6326, NULL, NULL, NULL, NULL, 0, 1),
    (4277, 'OSGB36', 'geographic 2D', 6422, 6277, NULL, NULL, NULL, NULL, 0, 1),
    (4230, 'ED50', 'geographic 2D', 6422, 6230, NULL, NULL, NULL, NULL, 0, 1),
    (4275, 'NTF', 'geographic 2D', 6422, 6275, NULL, NULL, NULL, NULL, 0, 1),
    (4807, 'NTF (Paris)', 'geographic 2D', 6403, 6807, NULL, NULL, NULL, NULL, 0, 1),
    (27700, 'OSGB36 / British National Grid', 'projected', 4400, NULL, 4277, 19916, NULL, NULL, 0, 1),
    (32631, 'WGS 84 / UTM zone 31N', 'projected', 4400, NULL, 4326, 16031, NULL, NULL, 0, 1),
    (23031, 'ED50 / UTM zone 31N', 'projected', 4400, NULL, 4230, 16031, NULL, NULL, 0, 1),
    (5701, 'ODN height', 'vertical', 6499, 5101, NULL, NULL, NULL, NULL, 0, 1),
    (5703, 'NAVD88 height', 'vertical', 6499, 5103, NULL, NULL, NULL, NULL, 0, 1),
    (5709, 'NAP height', 'vertical', 6499, 5109, NULL, NULL, NULL, NULL, 0, 1),
    (5754, 'Poolbeg height (ft(Br36))', 'vertical', 6496, 5152, NULL, NULL, NULL, NULL, 0, 1),
    (5773, 'EGM96 height', 'vertical', 6499, 5171, NULL, NULL, NULL, NULL, 0, 1),
    (6360, 'NAVD88 height (ftUS)', 'vertical', 6497, 5103, NULL, NULL, NULL, NULL, 0, 1),
    (7405, 'OSGB36 / British National Grid + ODN height', 'compound', NULL, NULL, NULL, NULL, 27700, 5701, 0, 1),
    (990010, 'Fixture (geocentric)', 'geocentric', 6500, 990020, NULL, NULL, NULL, NULL, 0, 1),
    -- A geographic 3D CRS whose code the dataset's own range (below 32767) excludes.
    (990011, 'Fixture (geographic 3D)', 'geographic 3D', 6423, 990020, 990010, NULL, NULL, NULL, 0, 1),
    (990012, 'Fixture CRS with two usages', 'geographic 2D', 6422, 990020, 990011, NULL, NULL, NULL, 0, 1),
    -- Two compound CRSs with the same members.
    (990013, 'Fixture compound A', 'compound', NULL, NULL, NULL, NULL, 32631, 5709, 0, 1),
    (990014, 'Fixture compound B', 'compound', NULL, NULL, NULL, NULL, 32631, 5709, 0, 1);

-- Operations, their methods and parameters.
-- projinfo EPSG:1763: "NTF (Paris) to NTF (1)", Longitude rotation, EPSG:4807 to EPSG:4275,
-- Longitude offset 2.5969213 grad.
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_op_method_code, deprecated, show_operation) VALUES
    (1763, 'NTF (Paris) to NTF (1)', 'transformation', 4807, 4275, 9601, 0, 1),
    (16031, 'UTM zone 31N', 'conversion', NULL, NULL, 9807, 0, 1),
    (19916, 'British National Grid', 'conversion', NULL, NULL, 9807, 0, 1);

INSERT INTO epsg_coordoperationmethod (coord_op_method_code, coord_op_method_name, reverse_op) VALUES
    (9601, 'Longitude rotation', 1),
    (9603, 'Geocentric translations (geog2D domain)', 1),
    (9807, 'Transverse Mercator', 1);

INSERT INTO epsg_coordoperationparam (parameter_code, parameter_name) VALUES
    (8602, 'Longitude offset'),
    (8605, 'X-axis translation'),
    (1040, 'Rate of change of X-axis translation'),
    (8801, 'Latitude of natural origin'),
    (8802, 'Longitude of natural origin'),
    (8805, 'Scale factor at natural origin'),
    (8806, 'False easting'),
    (8807, 'False northing');

INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, parameter_value, uom_code) VALUES
    (1763, 9601, 8602, 2.5969213, 9105),
    (16031, 9807, 8801, 0.0, 9102),
    (16031, 9807, 8802, 3.0, 9102),
    (16031, 9807, 8805, 0.9996, 9201),
    (16031, 9807, 8806, 500000.0, 9001),
    (16031, 9807, 8807, 0.0, 9001),
    (19916, 9807, 8801, 49.0, 9102),
    (19916, 9807, 8802, -2.0, 9102),
    (19916, 9807, 8805, 0.9996012717, 9201),
    (19916, 9807, 8806, 400000.0, 9001),
    (19916, 9807, 8807, -100000.0, 9001);

-- Extents: code, name, south, north, west, east.
INSERT INTO epsg_extent (extent_code, extent_name, bbox_south_bound_lat, bbox_north_bound_lat, bbox_west_bound_lon, bbox_east_bound_lon) VALUES
    (1075, 'Cote d''Ivoire (Ivory Coast)', 1.02, 10.74, -8.61, -2.48),
    (1172, 'Netherlands', 50.75, 55.77, 2.53, 7.22),
    (1262, 'World', -90.0, 90.0, -180.0, 180.0),
    (1296, 'Europe - ED50 by country', 25.71, 84.73, -16.1, 48.61),
    (1305, 'Europe - Ireland (Republic and Ulster) - onshore', 51.39, 55.43, -10.56, -5.34),
    (1412, 'USA - Texas', 25.83, 36.5, -106.66, -93.5),
    (1634, 'Europe - 0°E to 6°E and ED50 by country', 38.56, 82.45, 0.0, 6.01),
    (1933, 'World - N hemisphere - 0°E to 6°E', 0.0, 84.0, 0.0, 6.0),
    (2060, 'World - N hemisphere - 0°E to 6°E - by country', 0.0, 84.0, 0.0, 6.0),
    (2374, 'USA - CONUS including EEZ', 23.81, 49.38, -129.17, -65.69),
    (2792, 'UK - Great Britain mainland onshore', 49.93, 58.71, -7.06, 1.8),
    (2830, 'World (by country)', -90.0, 90.0, -180.0, 180.0),
    (3664, 'USA - CONUS and Alaska - onshore', 24.41, 71.4, -168.26, -66.91),
    (3694, 'France - onshore - mainland and Corsica', 41.31, 51.14, -4.87, 9.63),
    (4161, 'North America - Mexico and USA - onshore', 14.51, 71.4, 172.42, -66.91),
    (4390, 'UK - Britain and UKCS 49°45''N to 61°N, 9°W to 2°E', 49.75, 61.01, -9.0, 2.01),
    (990101, 'Fixture box across the antimeridian', -10.0, 10.0, 170.0, -170.0),
    (990102, 'Fixture box west of the antimeridian', -10.0, 10.0, -180.0, -170.0),
    (990103, 'Fixture box west of the shared edge', 0.0, 10.0, 0.0, 10.0),
    (990104, 'Fixture box east of the shared edge', 0.0, 10.0, 10.0, 20.0),
    (0, 'Fixture extent of code 0', -10.0, 10.0, -10.0, 10.0);

INSERT INTO epsg_scope (scope_code, scope) VALUES
    (1027, 'Geodesy.'),
    (1100, 'Change of prime meridian.'),
    (1142, 'Engineering survey, topographic mapping.'),
    (1153, 'Topographic mapping.'),
    (1176, 'Geodesy. Navigation and positioning using GPS satellite system.'),
    (1178, 'Geodesy, engineering survey, topographic mapping.'),
    (1179, 'Geodesy, engineering survey.'),
    (1180, 'Geodesy, topographic mapping.'),
    (1183, 'Horizontal component of 3D system.'),
    (1245, 'Satellite navigation.');

-- Usages: the extents and scopes PROJ gives (projinfo EPSG:n, USAGE).
INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code) VALUES
    (990201, 'epsg_coordinatereferencesystem', 4326, 1262, 1183),
    (990202, 'epsg_coordinatereferencesystem', 4979, 2830, 1176),
    (990203, 'epsg_coordinatereferencesystem', 4978, 1262, 1176),
    (990204, 'epsg_coordinatereferencesystem', 4277, 4390, 1027),
    (990205, 'epsg_coordinatereferencesystem', 4230, 1296, 1027),
    (990206, 'epsg_coordinatereferencesystem', 4275, 3694, 1027),
    (990207, 'epsg_coordinatereferencesystem', 4807, 3694, 1027),
    (990208, 'epsg_coordinatereferencesystem', 27700, 4390, 1142),
    (990209, 'epsg_coordinatereferencesystem', 32631, 2060, 1142),
    (990210, 'epsg_coordinatereferencesystem', 23031, 1634, 1142),
    (990211, 'epsg_coordinatereferencesystem', 5701, 2792, 1179),
    (990212, 'epsg_coordinatereferencesystem', 5703, 4161, 1178),
    (990213, 'epsg_coordinatereferencesystem', 5709, 1172, 1179),
    (990214, 'epsg_coordinatereferencesystem', 5754, 1305, 1153),
    (990215, 'epsg_coordinatereferencesystem', 5773, 1262, 1027),
    (990216, 'epsg_coordinatereferencesystem', 6360, 3664, 1179),
    (990217, 'epsg_coordinatereferencesystem', 7405, 2792, 1142),
    (990218, 'epsg_coordinatereferencesystem', 990010, 1262, 1027),
    (990219, 'epsg_coordinatereferencesystem', 990011, 1262, 1027),
    (990220, 'epsg_coordinatereferencesystem', 990012, 1262, 1027),
    (990221, 'epsg_coordinatereferencesystem', 990012, 2374, 1027),
    (990222, 'epsg_coordinatereferencesystem', 990013, 2060, 1027),
    (990223, 'epsg_coordinatereferencesystem', 990014, 2060, 1027),
    (990224, 'epsg_datum', 6326, 1262, 1245),
    (990225, 'epsg_datum', 6277, 4390, 1153),
    (990226, 'epsg_datum', 6230, 1296, 1180),
    (990227, 'epsg_datum', 6275, 3694, 1153),
    (990228, 'epsg_datum', 6807, 3694, 1153),
    (990229, 'epsg_datum', 5101, 2792, 1180),
    (990230, 'epsg_datum', 5103, 4161, 1180),
    (990231, 'epsg_datum', 5109, 1172, 1180),
    (990232, 'epsg_datum', 5152, 1305, 1153),
    (990233, 'epsg_datum', 5171, 1262, 1027),
    (990234, 'epsg_datum', 990020, 1262, 1027),
    (990238, 'epsg_datum', 990021, 1262, 1027),
    (990235, 'epsg_coordoperation', 1763, 3694, 1100),
    (990236, 'epsg_coordoperation', 16031, 1933, 1142),
    (990237, 'epsg_coordoperation', 19916, 4390, 1142);

INSERT INTO epsg_versionhistory (version_history_code, version_date, version_number, version_remarks) VALUES
    (1, '2022-08-31', '10.076', 'Fixture: the release whose values the rows above hold.');

-- Rows of the WKT builders: real rows where the dataset has the case, Fixture
-- rows (codes from 990600, and 30001 for a deprecated CRS below 32767) where
-- it has not.
-- projinfo EPSG:1133: "ED50 to WGS 84 (1)", Geocentric translations, -87 -98 -121 m.
-- projinfo EPSG:5714: "MSL height", datum "Mean Sea Level", axis H up, metre.
INSERT INTO epsg_datum (datum_code, datum_name, datum_type, ellipsoid_code, prime_meridian_code) VALUES
    (1166, 'World Geodetic System 1984 (Transit)', 'dynamic geodetic', 7030, 8901),
    (5100, 'Mean Sea Level', 'vertical', NULL, NULL);

INSERT INTO epsg_coordinateaxisname (coord_axis_name_code, coord_axis_name) VALUES
    (4, 'Depth'),
    (5, 'Easting'),
    (6, 'Ellipsoidal height'),
    (9, 'Geocentric X'),
    (10, 'Geocentric Y'),
    (11, 'Geocentric Z'),
    (13, 'Geodetic latitude'),
    (14, 'Geodetic longitude'),
    (15, 'Gravity-related height'),
    (21, 'Northing');

INSERT INTO epsg_coordinateaxis (coord_axis_code, coord_sys_code, coord_axis_name_code, coord_axis_orientation, coord_axis_abbreviation, uom_code, coord_axis_order) VALUES
    (1, 4400, 5, 'east', 'E', 9001, 1),
    (2, 4400, 21, 'north', 'N', 9001, 2),
    (58, 6403, 13, 'north', 'Lat', 9105, 1),
    (59, 6403, 14, 'east', 'Lon', 9105, 2),
    (106, 6422, 13, 'north', 'Lat', 9122, 1),
    (107, 6422, 14, 'east', 'Lon', 9122, 2),
    (108, 6423, 13, 'north', 'Lat', 9122, 1),
    (109, 6423, 14, 'east', 'Lon', 9122, 2),
    (110, 6423, 6, 'up', 'h', 9001, 3),
    (112, 6497, 15, 'up', 'H', 9003, 1),
    (113, 6498, 4, 'down', 'D', 9001, 1),
    (114, 6499, 15, 'up', 'H', 9001, 1),
    (115, 6500, 9, 'geocentricX', 'X', 9001, 1),
    (116, 6500, 10, 'geocentricY', 'Y', 9001, 2),
    (117, 6500, 11, 'geocentricZ', 'Z', 9001, 3);

INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, deprecated, show_crs) VALUES
    (5714, 'MSL height', 'vertical', 6499, 5100, NULL, NULL, NULL, NULL, 0, 1),
    (990650, 'Fixture CRS of a Coordinate Frame shift in radians', 'geographic 2D', 6422, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (990651, 'Fixture CRS of a small scale difference', 'geographic 2D', 6422, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (990652, 'Fixture CRS of a grid file', 'geographic 2D', 6422, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (990653, 'Fixture CRS whose datum has no row', 'geographic 2D', 6422, 990699, NULL, NULL, NULL, NULL, 0, 1),
    (990654, 'Fixture compound on a geographic 3D CRS', 'compound', NULL, NULL, NULL, NULL, 4979, 5701, 0, 1),
    (990655, 'Fixture compound without its vertical part', 'compound', NULL, NULL, NULL, NULL, 4326, 990698, 0, 1),
    (990660, 'Fixture / sexagesimal parameters', 'projected', 4400, NULL, 4326, 990610, NULL, NULL, 0, 1),
    (990661, 'Fixture / two standard parallels', 'projected', 4400, NULL, 4326, 990611, NULL, NULL, 0, 1),
    (990662, 'Fixture / Mercator all zero', 'projected', 4400, NULL, 4326, 990612, NULL, NULL, 0, 1),
    (990663, 'Fixture / Mercator scale 1', 'projected', 4400, NULL, 4326, 990613, NULL, NULL, 0, 1),
    (990664, 'Fixture / Polar Stereographic', 'projected', 4400, NULL, 4326, 990614, NULL, NULL, 0, 1),
    (990665, 'Fixture / Swiss oblique', 'projected', 4400, NULL, 4326, 990615, NULL, NULL, 0, 1),
    (990666, 'Fixture / method without a projection name', 'projected', 4400, NULL, 4326, 990616, NULL, NULL, 0, 1),
    (990667, 'Fixture / method not in the method table', 'projected', 4400, NULL, 4326, 990617, NULL, NULL, 0, 1),
    (990668, 'Fixture / base without a row', 'projected', 4400, NULL, 990697, 16031, NULL, NULL, 0, 1),
    (990669, 'Fixture / conversion without a method', 'projected', 4400, NULL, 4326, 990696, NULL, NULL, 0, 1),
    (990670, 'Fixture / ED50 TM above the dataset range', 'projected', 4400, NULL, 4230, 16031, NULL, NULL, 0, 1),
    (30001, 'Fixture / deprecated ED50 TM', 'projected', 4400, NULL, 4230, 16031, NULL, NULL, 1, 1),
    -- Equal conversions on one base: a "UTM" name wins, then the shorter name.
    (30010, 'Fixture NTF / UTM zone 31N', 'projected', 4400, NULL, 4275, 16031, NULL, NULL, 0, 1),
    (30011, 'Fixture NTF / TM', 'projected', 4400, NULL, 4275, 16031, NULL, NULL, 0, 1),
    (30012, 'Fixture NTF / UTM 31N', 'projected', 4400, NULL, 4275, 16031, NULL, NULL, 0, 1),
    -- A name only a geocentric CRS bears, with a geographic 3D CRS on it.
    (30020, 'Fixture lone datum (geocentric)', 'geocentric', 6500, 990099, NULL, NULL, NULL, NULL, 0, 1),
    (30021, 'Fixture 3D on the lone geocentric CRS', 'geographic 3D', 6423, 990099, 30020, NULL, NULL, NULL, 0, 1);

INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_op_accuracy, coord_op_method_code, deprecated, show_operation) VALUES
    (1133, 'ED50 to WGS 84 (1)', 'transformation', 4230, 4326, 10.0, 9603, 0, 1),
    (990601, 'Fixture Coordinate Frame in radians', 'transformation', 990650, 4326, 1.0, 9607, 0, 1),
    (990602, 'Fixture small scale difference', 'transformation', 990651, 4326, 1.0, 9606, 0, 1),
    (990603, 'Fixture grid file', 'transformation', 990652, 4326, 1.0, 9615, 0, 1),
    (990610, 'Fixture sexagesimal conversion', 'conversion', NULL, NULL, NULL, 9807, 0, 1),
    (990611, 'Fixture two standard parallels', 'conversion', NULL, NULL, NULL, 9802, 0, 1),
    (990612, 'Fixture Mercator all zero', 'conversion', NULL, NULL, NULL, 9805, 0, 1),
    (990613, 'Fixture Mercator scale 1', 'conversion', NULL, NULL, NULL, 9804, 0, 1),
    (990614, 'Fixture polar stereographic', 'conversion', NULL, NULL, NULL, 9810, 0, 1),
    (990615, 'Fixture Swiss oblique', 'conversion', NULL, NULL, NULL, 9814, 0, 1),
    (990616, 'Fixture method without a name', 'conversion', NULL, NULL, NULL, 990690, 0, 1),
    (990617, 'Fixture method not in the table', 'conversion', NULL, NULL, NULL, 990691, 0, 1);

INSERT INTO epsg_coordoperationmethod (coord_op_method_code, coord_op_method_name, reverse_op) VALUES
    (9606, 'Position Vector transformation (geog2D domain)', 1),
    (9607, 'Coordinate Frame rotation (geog2D domain)', 1),
    (9615, 'NTv2', 1),
    (9802, 'Lambert Conic Conformal (2SP)', 1),
    (9804, 'Mercator (variant A)', 1),
    (9805, 'Mercator (variant B)', 1),
    (9810, 'Polar Stereographic (variant A)', 1),
    (9814, 'Fixture Swiss Oblique Cylindrical', 1),
    (990690, '', 1);

INSERT INTO epsg_coordoperationparam (parameter_code, parameter_name) VALUES
    (8606, 'Y-axis translation'),
    (8607, 'Z-axis translation'),
    (8608, 'X-axis rotation'),
    (8609, 'Y-axis rotation'),
    (8610, 'Z-axis rotation'),
    (8611, 'Scale difference'),
    (8656, 'Latitude and longitude difference file'),
    (8821, 'Latitude of false origin'),
    (8822, 'Longitude of false origin'),
    (8823, 'Latitude of 1st standard parallel'),
    (8824, 'Latitude of 2nd standard parallel'),
    (8826, 'Easting at false origin'),
    (8827, 'Northing at false origin');

-- The sexagesimal latitude 52.3 is 52 degrees 30 minutes; the parallels come
-- in the order 60, 30; the Coordinate Frame rotations are stored in radians
-- and its scale as a unity ratio.
INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, parameter_value, param_value_file_ref, uom_code) VALUES
    (1133, 9603, 8605, -87.0, NULL, 9001),
    (1133, 9603, 8606, -98.0, NULL, 9001),
    (1133, 9603, 8607, -121.0, NULL, 9001),
    (990601, 9607, 8605, 1.0, NULL, 9001),
    (990601, 9607, 8606, 2.0, NULL, 9001),
    (990601, 9607, 8607, 3.0, NULL, 9001),
    (990601, 9607, 8608, 4.84813681109536e-06, NULL, 9101),
    (990601, 9607, 8609, -9.69627362219072e-06, NULL, 9101),
    (990601, 9607, 8610, 0.0, NULL, 9101),
    (990601, 9607, 8611, 1.5e-06, NULL, 9201),
    (990602, 9606, 8605, 10.0, NULL, 9001),
    (990602, 9606, 8606, 20.0, NULL, 9001),
    (990602, 9606, 8607, 30.0, NULL, 9001),
    (990602, 9606, 8611, 0.0000012, NULL, 9202),
    (990603, 9615, 8656, NULL, 'fixture_file.gsb', NULL),
    (990610, 9807, 8801, 52.3, NULL, 9110),
    (990610, 9807, 8802, 5.3030, NULL, 9110),
    (990610, 9807, 8805, 0.9996, NULL, 9201),
    (990610, 9807, 8806, 500000.0, NULL, 9001),
    (990610, 9807, 8807, 0.0, NULL, 9001),
    (990611, 9802, 8821, 45.0, NULL, 9102),
    (990611, 9802, 8822, 10.0, NULL, 9102),
    (990611, 9802, 8823, 60.0, NULL, 9102),
    (990611, 9802, 8824, 30.0, NULL, 9102),
    (990611, 9802, 8826, 100000.0, NULL, 9001),
    (990611, 9802, 8827, 200000.0, NULL, 9001),
    (990612, 9805, 8823, 0.0, NULL, 9102),
    (990612, 9805, 8802, 0.0, NULL, 9102),
    (990612, 9805, 8806, 0.0, NULL, 9001),
    (990612, 9805, 8807, 0.0, NULL, 9001),
    (990613, 9804, 8801, 0.0, NULL, 9102),
    (990613, 9804, 8802, 0.0, NULL, 9102),
    (990613, 9804, 8805, 1.0, NULL, 9201),
    (990613, 9804, 8806, 0.0, NULL, 9001),
    (990613, 9804, 8807, 0.0, NULL, 9001),
    (990614, 9810, 8801, 90.0, NULL, 9102),
    (990614, 9810, 8802, 0.0, NULL, 9102),
    (990614, 9810, 8805, 0.994, NULL, 9201),
    (990614, 9810, 8806, 2000000.0, NULL, 9001),
    (990614, 9810, 8807, 2000000.0, NULL, 9001),
    (990615, 9814, 8811, 46.952405555556, NULL, 9102),
    (990615, 9814, 8812, 7.439583333333, NULL, 9102),
    (990615, 9814, 8806, 600000.0, NULL, 9001),
    (990615, 9814, 8807, 200000.0, NULL, 9001),
    (990616, 990690, 8806, 0.0, NULL, 9001),
    (990617, 990691, 8806, 0.0, NULL, 9001);

INSERT INTO epsg_extent (extent_code, extent_name, bbox_south_bound_lat, bbox_north_bound_lat, bbox_west_bound_lon, bbox_east_bound_lon) VALUES
    (2420, 'Europe - west (DMA ED50 mean)', 34.88, 71.21, -9.56, 31.59);

INSERT INTO epsg_scope (scope_code, scope) VALUES
    (1160, 'Military survey.'),
    (1199, 'Hydrography, drilling.');

INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code) VALUES
    (990601, 'epsg_datum', 5100, 1262, 1199),
    (990602, 'epsg_coordinatereferencesystem', 5714, 1262, 1199),
    (990603, 'epsg_coordoperation', 1133, 2420, 1160),
    (990610, 'epsg_coordinatereferencesystem', 990650, 1262, 1027),
    (990611, 'epsg_coordinatereferencesystem', 990651, 1262, 1027),
    (990612, 'epsg_coordinatereferencesystem', 990652, 1262, 1027),
    (990613, 'epsg_coordinatereferencesystem', 990653, 1262, 1027),
    (990614, 'epsg_coordinatereferencesystem', 990654, 1262, 1027),
    (990615, 'epsg_coordinatereferencesystem', 990655, 1262, 1027),
    (990620, 'epsg_coordoperation', 990601, 1262, 1027),
    (990621, 'epsg_coordoperation', 990602, 1262, 1027),
    (990622, 'epsg_coordoperation', 990603, 1262, 1027),
    (990630, 'epsg_coordoperation', 990610, 1262, 1142),
    (990631, 'epsg_coordoperation', 990611, 1262, 1142),
    (990632, 'epsg_coordoperation', 990612, 1262, 1142),
    (990633, 'epsg_coordoperation', 990613, 1262, 1142),
    (990634, 'epsg_coordoperation', 990614, 1262, 1142),
    (990635, 'epsg_coordoperation', 990615, 1262, 1142),
    (990636, 'epsg_coordoperation', 990616, 1262, 1142),
    (990637, 'epsg_coordoperation', 990617, 1262, 1142);

-- Operations of the transformation builders' failure tables: a file of an
-- unknown suffix under a parameter code without a row, a numeric parameter
-- without a row, a geocentric-domain operation without parameters, a source
-- CRS whose text fails.
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_op_accuracy, coord_op_method_code, deprecated, show_operation) VALUES
    (990604, 'Fixture unknown parameters', 'transformation', 990652, 4326, 1.0, 9615, 0, 1),
    (990605, 'Fixture geocentric without parameters', 'transformation', 4978, 990010, 1.0, 1031, 0, 1),
    (990606, 'Fixture from a CRS without its base', 'transformation', 990668, 4326, 1.0, 9603, 0, 1);

INSERT INTO epsg_coordoperationmethod (coord_op_method_code, coord_op_method_name, reverse_op) VALUES
    (1031, 'Geocentric translations (geocentric domain)', 1);

INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, parameter_value, param_value_file_ref, uom_code) VALUES
    (990604, 9615, 990699, NULL, 'fixture.xyz', NULL),
    (990604, 9615, 990698, 5.0, NULL, 9001),
    (990606, 9603, 8605, 1.0, NULL, 9001);

INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code) VALUES
    (990623, 'epsg_coordoperation', 990604, 1262, 1027),
    (990624, 'epsg_coordoperation', 990605, 1262, 1027),
    (990625, 'epsg_coordoperation', 990606, 1262, 1027);

-- Rows of the catalogue export: extents named as the dataset names regions,
-- a CRS in two of them, a geographic 3D CRS without a base, and a projected
-- CRS on an excluded method (Orthographic) whose name a compound CRS bears too.
INSERT INTO epsg_extent (extent_code, extent_name, bbox_south_bound_lat, bbox_north_bound_lat, bbox_west_bound_lon, bbox_east_bound_lon) VALUES
    (990110, 'Asia-Pacific - 10°N to 18°S', -18.0, 10.0, 90.0, 180.0),
    (990111, 'USA - Texas - SPCS27 - C', 28.0, 32.0, -106.0, -93.0),
    (990112, 'USA', 15.0, 75.0, -180.0, -65.0),
    (990113, 'USA - 10 zones', 15.0, 75.0, -180.0, -65.0);

INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, deprecated, show_crs) VALUES
    (30030, 'Fixture in two extents', 'geographic 2D', 6422, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (30031, 'Fixture USA alone', 'geographic 2D', 6422, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (30032, 'Fixture USA zones', 'vertical', 6499, 5100, NULL, NULL, NULL, NULL, 0, 1),
    (30033, 'Fixture 3D without a base', 'geographic 3D', 6423, 990020, NULL, NULL, NULL, NULL, 0, 1),
    (30034, 'Fixture excluded method', 'projected', 4400, NULL, 4326, 990618, NULL, NULL, 0, 1),
    (30035, 'Fixture excluded method', 'compound', NULL, NULL, NULL, NULL, 4326, 5714, 0, 1);

INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_op_accuracy, coord_op_method_code, deprecated, show_operation) VALUES
    (990618, 'Fixture orthographic', 'conversion', NULL, NULL, NULL, 9840, 0, 1);

INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code) VALUES
    (990640, 'epsg_coordinatereferencesystem', 30030, 990110, 1027),
    (990641, 'epsg_coordinatereferencesystem', 30030, 990111, 1027),
    (990642, 'epsg_coordinatereferencesystem', 30031, 990112, 1027),
    (990643, 'epsg_coordinatereferencesystem', 30032, 990113, 1027),
    (990644, 'epsg_coordinatereferencesystem', 30033, 1262, 1027),
    (990645, 'epsg_coordinatereferencesystem', 30034, 1262, 1142),
    (990646, 'epsg_coordinatereferencesystem', 30035, 1262, 1142),
    (990647, 'epsg_coordoperation', 990618, 1262, 1142);

-- A deprecated CRS under the name of a live one, loaded after it: the name
-- still answers the live CRS.
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, deprecated, show_crs) VALUES
    (990671, 'ED50 / UTM zone 31N', 'projected', 4400, NULL, 4230, 16031, NULL, NULL, 1, 1);
