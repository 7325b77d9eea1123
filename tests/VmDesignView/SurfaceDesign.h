#pragma once

// A small design the design-surface tests paint: a sheet of 210 by 100 mm with margins of 10 mm,
// two columns 5 mm apart, a disabled page header, a detail band holding one printable of each
// kind, and a summary band.

namespace vmtest {

inline constexpr char kSurfaceDesign[] = R"(object frmSurface: TfrmSurface
  object Vellum1: TVellum
    Page.Values = (100.0 1000.0 100.0 2100.0 100.0 100.0 50.0)
    Page.Columns = 2
    Page.PaperSize = Custom
    Units = MM
    object PageHeaderBand1: TVmBand
      Size.Values = (100.0 0.0)
      BandType = rbPageHeader
      Enabled = False
    end
    object DetailBand1: TVmBand
      Size.Values = (300.0 0.0)
      BandType = rbDetail
      object VmLabel1: TVmLabel
        Size.Values = (50.0 20.0 20.0 300.0)
        Caption = 'Hello'
      end
      object VmMemo1: TVmMemo
        Size.Values = (50.0 400.0 20.0 300.0)
      end
      object VmSysData1: TVmSysData
        Size.Values = (50.0 20.0 100.0 300.0)
        Data = vmsPageNumber
        Text = 'Page '
      end
      object VmDBText1: TVmDBText
        Size.Values = (50.0 400.0 100.0 300.0)
        DataField = 'Customer'
      end
      object VmExpr1: TVmExpr
        Size.Values = (50.0 20.0 180.0 300.0)
      end
      object VmShape1: TVmShape
        Size.Values = (80.0 400.0 180.0 200.0)
        Shape = vmsCircle
      end
    end
    object SummaryBand1: TVmBand
      Size.Values = (150.0 0.0)
      BandType = rbSummary
      object VmDBImage1: TVmDBImage
        Size.Values = (120.0 20.0 10.0 400.0)
        DataField = 'Graphic'
      end
    end
  end
end
)";

}  // namespace vmtest
