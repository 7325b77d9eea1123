#pragma once

// Small designs the tool tests write to files. Queries read the alias TESTDB, which the tests
// point at an empty SQLite database: their SQL needs no table.

namespace vmtest {

// Three people from memory, one detail row each: the name, the query parameter :Who and the
// Functions entry GREETING.
inline constexpr char kPeopleDesign[] = R"(object frmPeople: TfrmPeople
  object mdPeople: TMemoryDataSet
    Active = True
    Columns = <
      item
        Name = 'Name'
        DataType = ftString
        Size = 20
      end>
    Rows = <
      item
        Values = ('Ada')
      end
      item
        Values = ('Brendan')
      end
      item
        Values = ('Cleo')
      end>
  end
  object qryWho: TQuery
    Active = True
    DatabaseName = 'TESTDB'
    SQL = (
      'select :Who as W')
  end
  object Vellum1: TVellum
    DataSet = mdPeople
    Functions.Strings = (
      'PAGENUMBER'
      'COLUMNNUMBER'
      'REPORTTITLE'
      'GREETING')
    Functions.DATA = (
      '0'
      '0'
      ''''''
      '''hello''')
    object DetailBand1: TVmBand
      Height = 20
      BandType = rbDetail
      object VmDBText1: TVmDBText
        Width = 200
        Height = 17
        Size.Values = (44.979166666666664 0.0 0.0 529.1666666666666)
        DataSet = mdPeople
        DataField = 'Name'
      end
      object VmDBText2: TVmDBText
        Left = 250
        Width = 200
        Height = 17
        Size.Values = (44.979166666666664 661.4583333333334 0.0 529.1666666666666)
        DataSet = qryWho
        DataField = 'W'
      end
      object VmExpr1: TVmExpr
        Left = 500
        Width = 200
        Height = 17
        Size.Values = (44.979166666666664 1322.9166666666667 0.0 529.1666666666666)
        Expression = 'GREETING'
      end
    end
  end
end
)";

inline constexpr char kTwoReportsDesign[] = R"(object frmTwo: TfrmTwo
  object ReportA: TVellum
  end
  object ReportB: TVellum
  end
end
)";

// A syntax error on line 3.
inline constexpr char kBrokenDesign[] = R"(object frmBroken: TfrmBroken
  object Vellum1: TVellum
    Left = = 3
  end
end
)";

// The detail query reopens for every note and fails on the third, which is not JSON: the run
// breaks off after it has begun.
inline constexpr char kMidwayFailureDesign[] = R"(object frmNotes: TfrmNotes
  object mdNotes: TMemoryDataSet
    Active = True
    Columns = <
      item
        Name = 'Note'
        DataType = ftString
        Size = 20
      end>
    Rows = <
      item
        Values = ('{}')
      end
      item
        Values = ('[1]')
      end
      item
        Values = ('not json')
      end>
  end
  object dsNotes: TDataSource
    DataSet = mdNotes
  end
  object qryParsed: TQuery
    Active = True
    DatabaseName = 'TESTDB'
    DataSource = dsNotes
    SQL = (
      'select json(:Note) as J')
  end
  object Vellum1: TVellum
    DataSet = mdNotes
    object DetailBand1: TVmBand
      Height = 20
      BandType = rbDetail
      object VmDBText1: TVmDBText
        Width = 100
        Height = 17
        DataSet = qryParsed
        DataField = 'J'
      end
    end
  end
end
)";

// More records than any test waits for: it ends only when it is stopped. Not many more: counting
// them for the progress (a query of its own, which SQLite does not break off) stays short.
inline constexpr char kEndlessDesign[] = R"(object frmEndless: TfrmEndless
  object qryNumbers: TQuery
    Active = True
    DatabaseName = 'TESTDB'
    SQL = (
      'with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000000) '
      'select i as N from n')
  end
  object Vellum1: TVellum
    DataSet = qryNumbers
    object DetailBand1: TVmBand
      Height = 20
      BandType = rbDetail
      object VmDBText1: TVmDBText
        Width = 100
        Height = 17
        DataSet = qryNumbers
        DataField = 'N'
      end
    end
  end
end
)";

// A few hundred records: enough for the run to report progress, quick to finish.
inline constexpr char kCountingDesign[] = R"(object frmCounting: TfrmCounting
  object qryNumbers: TQuery
    Active = True
    DatabaseName = 'TESTDB'
    SQL = (
      'with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) '
      'select i as N from n')
  end
  object Vellum1: TVellum
    DataSet = qryNumbers
    object DetailBand1: TVmBand
      Height = 20
      BandType = rbDetail
      object VmDBText1: TVmDBText
        Width = 100
        Height = 17
        DataSet = qryNumbers
        DataField = 'N'
      end
    end
  end
end
)";

}  // namespace vmtest
